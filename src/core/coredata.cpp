/*
 * Row storage for the shared QueryList. Rows are allocated on first use and grow by doubling.
 * Reset clears only the rows in use, while Free gives the memory back.
 */
#include "core/coredata.h"

namespace zarvo {

QueryRow& QueryList::Row(int index) {
  if (index < 0) index = 0;
  if (rows.empty()) rows.resize(256);
  while (static_cast<size_t>(index) > rows.size() - 2) rows.resize(rows.size() * 2);
  return rows[static_cast<size_t>(index)];
}

void QueryList::Reset() {
  for (int i = 0; i < count && static_cast<size_t>(i) < rows.size(); ++i) rows[i] = QueryRow{};
  count = 0;
  hasEntries = false;
}

QueryRow& QueryList::Append(const std::string& text, int32_t a, int32_t b, int32_t c, int32_t d) {
  QueryRow& row = Row(count);
  row = QueryRow{};
  row.text = text;
  row.values[0] = a;
  row.values[1] = b;
  row.values[2] = c;
  row.values[3] = d;
  ++count;
  hasEntries = count > 0;
  return row;
}

void QueryList::Free() {
  rows.clear();
  rows.shrink_to_fit();
  count = 0;
  hasEntries = false;
}

}  // namespace zarvo
