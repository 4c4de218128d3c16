# Sourced by the scripts that read test data in place: shared_folder NAME
# prints the folder shared/NAME beside the source tree or beside a folder
# above it (as the tests look for it), or nothing when there is none.
shared_folder() {
  local up
  up=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  while [ "$up" != / ]; do
    if [ -d "$up/shared/$1" ]; then
      echo "$up/shared/$1"
      return
    fi
    up=$(dirname "$up")
  done
}
