#include "writer/mdbwrite.h"

#include <filesystem>
#include <optional>

#include "writer/database_builder.h"
#include "writer/schema_file.h"

namespace herbal::writer {
namespace {

constexpr char kUsage[] =
    "usage: mdbwrite [--password TEXT | --password-file FILE] [--sort-order 2052|1033]\n"
    "                [--creation-date YYYY-MM-DD[ HH:MM[:SS]]] SCHEMA OUTPUT.mdb\n"
    "Builds a Jet 4 (.mdb) database from a schema description and its CSV files.\n"
    "Options override the [database] settings of the schema.\n";

}  // namespace

int RunMdbWrite(const std::vector<std::string>& args, const OutputFileOpener& opener,
                std::string* output) {
  std::optional<std::string> password, password_file, sort_order, creation_date;
  std::vector<std::string> positional;
  auto usage_error = [&](const std::string& message) {
    *output += "mdbwrite: " + message + "\n" + kUsage;
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      *output += kUsage;
      return 0;
    }
    std::optional<std::string>* target = nullptr;
    std::string name = arg, value;
    bool has_value = false;
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (name == "--password")
      target = &password;
    else if (name == "--password-file")
      target = &password_file;
    else if (name == "--sort-order")
      target = &sort_order;
    else if (name == "--creation-date")
      target = &creation_date;
    if (target) {
      if (!has_value) {
        if (i + 1 >= args.size()) return usage_error(name + " needs a value");
        value = args[++i];
      }
      *target = value;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option " + arg);
    positional.push_back(arg);
  }
  if (positional.size() != 2) return usage_error("expected SCHEMA and OUTPUT.mdb");
  if (password && password_file) {
    return usage_error("--password and --password-file exclude each other");
  }

  auto fail = [&](const Status& s) {
    *output += "mdbwrite: " + s.message() + "\n";
    return 1;
  };
  const std::string& schema_path = positional[0];
  std::string text;
  Status s = ReadFileToString(schema_path, &text);
  if (!s.ok()) return fail(s);
  DatabaseSchema schema;
  std::string base = std::filesystem::path(schema_path).parent_path().string();
  s = ParseSchema(text, schema_path, base.empty() ? "." : base, &schema);
  if (!s.ok()) return fail(s);
  if (password) schema.options.password = *password;
  if (password_file) {
    s = ReadPasswordFile(*password_file, &schema.options.password);
    if (!s.ok()) return fail(s);
  }
  if (sort_order) {
    s = ParseSortOrder(*sort_order, &schema.options.sort_order);
    if (!s.ok()) return fail(Status::InvalidArgument("--sort-order: " + s.message()));
  }
  if (creation_date) {
    s = ParseCreationDate(*creation_date, &schema.options.creation_date);
    if (!s.ok()) return fail(Status::InvalidArgument("--creation-date: " + s.message()));
  }
  s = BuildDatabase(schema, positional[1], opener);
  if (!s.ok()) return fail(s);
  return 0;
}

}  // namespace herbal::writer
