# Values that build settings decide, handed to the code in generated headers so
# that each has one source:
#   herbal_version          "herbal/version.h": the version given to project()
#   herbal_shipped_password "herbal/shipped_password.h": HERBAL_DATABASE_PASSWORD
# HERBAL_PASSWORD_FILE names a file holding the password and a line break, for
# mdbwrite. The password never appears on a command line nor in
# CMakeCache.txt; the file and the header live in <build>/private, which only
# its owner can read.

function(herbal_zero_pad value width out)
  string(LENGTH "${value}" length)
  math(EXPR missing "${width} - ${length}")
  if(missing GREATER 0)
    string(REPEAT "0" ${missing} zeros)
    set(value "${zeros}${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

herbal_zero_pad("${PROJECT_VERSION_MAJOR}" 2 major)
herbal_zero_pad("${PROJECT_VERSION_MINOR}" 2 minor)
herbal_zero_pad("${PROJECT_VERSION_PATCH}" 4 patch)
set(HERBAL_ODBC_DRIVER_VERSION "${major}.${minor}.${patch}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CMAKE_BINARY_DIR}/generated/herbal/version.h @ONLY)
add_library(herbal_version INTERFACE)
target_include_directories(herbal_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

set(private_dir ${CMAKE_BINARY_DIR}/private)
file(MAKE_DIRECTORY ${private_dir})
file(CHMOD ${private_dir} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# The setting comes from -DHERBAL_DATABASE_PASSWORD=... when given, and is kept
# in the password file only, never in CMakeCache.txt, which everyone may read:
# a configure without the option keeps the password of the one before. The
# file is rewritten only when the setting changes, so that a change rebuilds
# the database and the program, and nothing else.
set(HERBAL_PASSWORD_FILE ${private_dir}/database_password.txt)
if(DEFINED CACHE{HERBAL_DATABASE_PASSWORD})
  set(password_content "${HERBAL_DATABASE_PASSWORD}\n")
  unset(HERBAL_DATABASE_PASSWORD CACHE)
elseif(EXISTS ${HERBAL_PASSWORD_FILE})
  file(READ ${HERBAL_PASSWORD_FILE} password_content)
else()
  set(password_content "031-47273916\n")
endif()
set(old_password_content "")
if(EXISTS ${HERBAL_PASSWORD_FILE})
  file(READ ${HERBAL_PASSWORD_FILE} old_password_content)
endif()
if(NOT old_password_content STREQUAL password_content)
  file(WRITE ${HERBAL_PASSWORD_FILE} "${password_content}")
endif()
file(CHMOD ${HERBAL_PASSWORD_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
# Every byte as a \x escape, so that no character of the setting can end or
# change the C string.
file(READ ${HERBAL_PASSWORD_FILE} password_hex HEX)
string(REGEX REPLACE "0a$" "" password_hex "${password_hex}")
string(REGEX REPLACE "(..)" "\\\\x\\1" HERBAL_PASSWORD_ESCAPED "${password_hex}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/shipped_password.h.in
               ${private_dir}/herbal/shipped_password.h @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
add_library(herbal_shipped_password INTERFACE)
target_include_directories(herbal_shipped_password INTERFACE ${private_dir})
