#include "server/Database.h"

#include "server/PgDatabase.h"
#include "server/SqliteDatabase.h"

namespace kiv::server {

bool Database::isPostgresUrl(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string Database::describe(const std::string& location) {
  if (!isPostgresUrl(location)) return location;
  std::string out = location;
  // postgresql://user:secret@host/... and ...?password=secret&...
  const auto scheme = out.find("://") + 3;
  const auto at = out.find('@', scheme);
  const auto colon = out.find(':', scheme);
  if (at != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  for (auto key = out.find("password="); key != std::string::npos; key = out.find("password=", key + 1)) {
    const auto end = out.find('&', key);
    out.replace(key + 9, (end == std::string::npos ? out.size() : end) - key - 9, "***");
  }
  return out;
}

std::unique_ptr<Database> Database::open(const std::string& location, std::string* error) {
  if (isPostgresUrl(location)) return PgDatabase::open(location, error);
  return SqliteDatabase::open(location, error);
}

}  // namespace kiv::server
