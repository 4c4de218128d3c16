#include "driver/core/linked_tables.h"

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/core/jet_file.h"
#include "jet/names.h"

namespace herbal::driver {
namespace {

constexpr int kMaxLinkDepth = 3;

// The pairs of a connection string (";DATABASE=x;PWD=y"), in order.
std::vector<std::pair<std::u16string, std::u16string>> Pairs(std::u16string_view connect) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  size_t start = 0;
  while (start <= connect.size()) {
    size_t end = connect.find(u';', start);
    if (end == std::u16string_view::npos) end = connect.size();
    std::u16string_view piece = connect.substr(start, end - start);
    const size_t eq = piece.find(u'=');
    if (eq == std::u16string_view::npos) {
      out.emplace_back(std::u16string(piece), std::u16string());
    } else {
      out.emplace_back(std::u16string(piece.substr(0, eq)), std::u16string(piece.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

bool IsSecret(std::u16string_view key) {
  return EqualsIgnoringAsciiCase(key, u"PWD") || EqualsIgnoringAsciiCase(key, u"UID") ||
         EqualsIgnoringAsciiCase(key, u"PASSWORD");
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// `status`'s kind with the message `message`.
Status Reworded(const Status& status, const std::string& message) {
  switch (status.code()) {
    case Status::Code::kNotFound:
      return Status::NotFound(message);
    case Status::Code::kAccessDenied:
      return Status::AccessDenied(message);
    case Status::Code::kCorruption:
      return Status::Corruption(message);
    case Status::Code::kInvalidArgument:
      return Status::InvalidArgument(message);
    case Status::Code::kIOError:
      return Status::IOError(message);
    default:
      return Status::NotSupported(message);
  }
}

}  // namespace

std::u16string WithoutSecrets(std::u16string_view connect) {
  std::u16string out;
  for (size_t start = 0; start <= connect.size();) {
    size_t end = connect.find(u';', start);
    if (end == std::u16string_view::npos) end = connect.size();
    std::u16string_view piece = connect.substr(start, end - start);
    const size_t eq = piece.find(u'=');
    if (eq != std::u16string_view::npos && IsSecret(piece.substr(0, eq))) {
      out += piece.substr(0, eq + 1);
      out += u"...";
    } else {
      out += piece;
    }
    if (end < connect.size()) out += u';';
    start = end + 1;
  }
  return out;
}

void LinkedTables::Resolve(const std::vector<CatalogObject>& objects, const OpenOptions& options) {
  for (const CatalogObject& o : objects) {
    if (o.kind == CatalogObject::Kind::kQuery) continue;
    Link link;
    link.info.name = o.name;
    link.info.foreign_name = o.foreign_name;
    link.info.odbc = o.kind == CatalogObject::Kind::kOdbcLink;
    if (link.info.odbc) {
      link.info.target = WithoutSecrets(o.connect);
      link.why = Status::NotSupported("linked table " + Utf16ToUtf8(o.name) +
                                      ": tables linked from ODBC sources are not supported (" +
                                      Utf16ToUtf8(link.info.target) + ")");
      links_.push_back(std::move(link));
      continue;
    }
    link.info.target = o.database;
    const std::string named = Utf16ToUtf8(o.database);
    std::string slashed = named;
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    const size_t cut = slashed.rfind('/');
    const std::string beside =
        Folder(options.path) + (cut == std::string::npos ? slashed : slashed.substr(cut + 1));
    std::string found;
    for (const std::string& candidate : {named, slashed, beside}) {
      FileIdentity id;
      if (!candidate.empty() && found.empty() && StatFile(candidate, &id).ok()) found = candidate;
    }
    if (options.link_depth >= kMaxLinkDepth) {
      link.why = Status::NotSupported("linked table " + Utf16ToUtf8(o.name) +
                                      ": links are followed through at most " +
                                      std::to_string(kMaxLinkDepth) + " files");
    } else if (found.empty()) {
      link.why = Status::NotFound("linked table " + Utf16ToUtf8(o.name) + ": its file " + named +
                                  " was not found (looked for " + slashed + " and " + beside + ")");
    } else {
      auto it = opened_.find(found);
      Status open_status;
      if (it == opened_.end()) {
        OpenOptions linked;
        linked.path = found;
        linked.link_depth = options.link_depth + 1;
        for (const auto& [key, value] : Pairs(o.connect)) {
          if (EqualsIgnoringAsciiCase(key, u"PWD")) linked.password = value;
        }
        std::unique_ptr<Database> db;
        open_status = Database::Open(linked, &db);
        if (open_status.ok()) {
          const uint64_t generation = db->generation();
          it = opened_.emplace(found, Opened{std::move(db), generation}).first;
        }
      }
      if (!open_status.ok()) {
        link.why = Reworded(open_status, "linked table " + Utf16ToUtf8(o.name) + " in " + found +
                                             ": " + open_status.message());
      } else {
        link.database = it->second.database.get();
        link.path = found;
        Find(link.database, found, &link);
      }
    }
    links_.push_back(std::move(link));
  }
}

void LinkedTables::Find(Database* database, const std::string& path, Link* link) const {
  std::vector<TableSchema> tables;
  database->Tables(&tables);
  link->info.readable = false;
  link->why = Status::UnknownTable("linked table " + Utf16ToUtf8(link->info.name) + ": " + path +
                                   " has no table " + Utf16ToUtf8(link->info.foreign_name));
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!jet::SameName(tables[i].table.name, link->info.foreign_name)) continue;
    link->why = Status::OK();
    link->index = i;
    link->schema = tables[i];
    link->schema.table = {link->info.name, false};
    link->info.readable = true;
    return;
  }
}

bool LinkedTables::Refresh() {
  bool changed = false;
  for (auto& [path, opened] : opened_) {
    uint64_t generation = 0;
    const Status s = opened.database->Refresh(&generation);
    if (s.ok() && generation == opened.generation) continue;
    changed = true;
    opened.generation = s.ok() ? generation : 0;
    for (Link& link : links_) {
      if (link.database != opened.database.get()) continue;
      if (s.ok()) {
        Find(link.database, path, &link);
      } else {
        link.info.readable = false;
        link.why = Reworded(
            s, "linked table " + Utf16ToUtf8(link.info.name) + " in " + path + ": " + s.message());
      }
    }
  }
  return changed;
}

}  // namespace herbal::driver
