// Loading the message table from a language file: the 68 lookups of a load,
// on a file of the usual size and on larger ones whose "Msg String" section
// comes after a long other section, so that every lookup reads past it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "messages/message_table.h"

namespace {

// A language file of about SIZE bytes: filler lines under "[Other]", then
// every key of the table under "[Msg String]".
std::string LanguageFile(size_t size) {
  std::string text;
  std::string section = "[Msg String]\n";
  for (int i = 0; i < kMessageCount; ++i) section += std::string(MessageTable::Key(i)) + " = text number " + std::to_string(i) + "\n";
  if (size > section.size()) {
    text += "[Other]\n";
    for (int n = 0; text.size() + section.size() < size; ++n) text += "Filler" + std::to_string(n) + "=some other text\n";
  }
  return text + section;
}

std::string WriteTemporary(const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vantrix-bench-language-" + std::to_string(text.size()) + ".ini"))
          .string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return path;
}

void BM_LoadLanguageFile(benchmark::State& state) {
  const std::string text = LanguageFile(static_cast<size_t>(state.range(0)));
  const std::string path = WriteTemporary(text);
  MessageTable table(nullptr);
  for (auto _ : state) {
    table.Load(path.c_str());
    benchmark::DoNotOptimize(table.Entries());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["file bytes"] = static_cast<double>(text.size());
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadLanguageFile)->Arg(0)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
