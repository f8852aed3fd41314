// The browser page asks the game's own reader whether an imported file holds a ranking table,
// before it replaces the stored one. Built into the browser's program only, which exports it.
#include <string>

#include "menus/data_table.h"

extern "C" int mk_check_data_file(const char* bytes, int size) {
  if (!bytes || size <= 0) return 0;
  DataTable table;
  return ParseDataTable(std::string(bytes, static_cast<std::size_t>(size)), table) ? 1 : 0;
}
