#include "dataaccess/OdbcApi.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "dataaccess/ADODB.h"

namespace herbal::dataaccess {
namespace {

constexpr const char kDriverManagerLibrary[] = "libodbc.so.2";
constexpr const char kInstallerLibrary[] = "libodbcinst.so.2";

template <typename Function>
bool Resolve(void* library, const char* name, Function* out) {
  *out = reinterpret_cast<Function>(dlsym(library, name));
  return *out != nullptr;
}

// Throws EOleSysError unless every entry point resolves. The library handle
// is never closed: the function table may be in use until the process ends.
std::unique_ptr<OdbcApi> Load(const char* library_name) {
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw EOleSysError(kMissingDataAccessMessage);
  auto api = std::make_unique<OdbcApi>();
  bool ok = Resolve(library, "SQLAllocHandle", &api->AllocHandle) &&
            Resolve(library, "SQLFreeHandle", &api->FreeHandle) &&
            Resolve(library, "SQLSetEnvAttr", &api->SetEnvAttr) &&
            Resolve(library, "SQLSetConnectAttr", &api->SetConnectAttr) &&
            Resolve(library, "SQLDriverConnectW", &api->DriverConnectW) &&
            Resolve(library, "SQLDisconnect", &api->Disconnect) &&
            Resolve(library, "SQLPrepareW", &api->PrepareW) &&
            Resolve(library, "SQLBindParameter", &api->BindParameter) &&
            Resolve(library, "SQLExecute", &api->Execute) &&
            Resolve(library, "SQLNumResultCols", &api->NumResultCols) &&
            Resolve(library, "SQLDescribeColW", &api->DescribeColW) &&
            Resolve(library, "SQLFetch", &api->Fetch) &&
            Resolve(library, "SQLGetData", &api->GetData) &&
            Resolve(library, "SQLFreeStmt", &api->FreeStmt) &&
            Resolve(library, "SQLGetDiagRecW", &api->GetDiagRecW);
  if (!ok) throw EOleSysError(kMissingDataAccessMessage);
  return api;
}

}  // namespace

const OdbcApi& LoadOdbcApi(const char* library) {
  if (library != nullptr) {
    // Kept alive until exit, like the default table; only tests pass a name.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<OdbcApi>> others;
    auto api = Load(library);
    std::lock_guard<std::mutex> lock(mutex);
    others.push_back(std::move(api));
    return *others.back();
  }
  // A failed load is not cached: the next connection tries again.
  static std::mutex mutex;
  static std::unique_ptr<OdbcApi> api;
  std::lock_guard<std::mutex> lock(mutex);
  if (!api) api = Load(kDriverManagerLibrary);
  return *api;
}

ConfigDataSourceFunction LoadConfigDataSource() {
  static const ConfigDataSourceFunction function = [] {
    void* library = dlopen(kInstallerLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return ConfigDataSourceFunction{nullptr};
    return reinterpret_cast<ConfigDataSourceFunction>(dlsym(library, "SQLConfigDataSource"));
  }();
  return function;
}

}  // namespace herbal::dataaccess
