// Pooling and merging answer logs: any bytes, split into two logs (and the
// first also taken twice), either fail with an error naming a file and a
// line, or pool into every distinct row once; the merged log reads back as
// the same rows, and merging it again gives the same text.
#include <stdlib.h>  // mkdtemp

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "labdata/Pooling.h"

namespace {

// One scratch folder for the whole run; each input rewrites its files there.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string name = "/tmp/kaze-merge-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    return name;
  }();
  return folder;
}

std::string Written(const std::string& name, std::string_view text) {
  const std::string file = Folder() + "/" + name;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  return file;
}

kaze::labdata::LogInput Input(const std::string& file) {
  kaze::labdata::LogInput input;
  input.log = file;
  input.source = file;
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) * bytes.size() / 256;
  const std::string first = Written("a-answers.csv", bytes.substr(0, cut));
  const std::string second = Written("b-answers.csv", bytes.substr(cut));
  const auto pooled = kaze::labdata::PoolLogs({Input(first), Input(second), Input(first)});
  if (!pooled) {
    if (pooled.error().file.empty() && pooled.error().line != 0) std::abort();
    return 0;
  }
  std::set<std::vector<std::string>> distinct;
  for (const auto& row : pooled->rows) distinct.insert(row.fields);
  if (distinct.size() != pooled->rows.size()) std::abort();  // every row once
  const std::string merged = kaze::labdata::MergedLog(*pooled);
  const auto again = kaze::labdata::PoolLogs({Input(Written("merged-answers.csv", merged))});
  if (!again || again->rows.size() != pooled->rows.size()) std::abort();
  for (std::size_t i = 0; i < again->rows.size(); ++i)
    if (again->rows[i].fields != pooled->rows[i].fields) std::abort();
  if (kaze::labdata::MergedLog(*again) != merged) std::abort();  // merging twice changes nothing
  return 0;
}
