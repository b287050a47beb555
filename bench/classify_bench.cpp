// Address classification of pasted text: median and range over repeated runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/utils/url_utils.h"

namespace {

struct Input {
  const char* name;
  std::string text;
};

double millisecondsFor(const std::string& text, int repeat) {
  const auto start = std::chrono::steady_clock::now();
  bool sink = false;
  for (int i = 0; i < repeat; ++i) {
    sink ^= quill::classifyInput(text).isUrl;
    sink ^= !quill::normalizeUrl(text).empty();
  }
  const auto end = std::chrono::steady_clock::now();
  if (sink) std::fputs("", stdout);
  return std::chrono::duration<double, std::milli>(end - start).count() / repeat;
}

}  // namespace

int main() {
  constexpr std::size_t kOneMegabyte = 1 << 20;
  std::vector<Input> inputs = {
      {"1 MB of letters", std::string(kOneMegabyte, 'a')},
      {"1 MB URL path", "https://example.com/" + std::string(kOneMegabyte - 20, 'p')},
      {"1 MB domain-like", "a.com/" + std::string(kOneMegabyte - 6, 'x')},
      {"1 MB of prose", ""},
  };
  while (inputs.back().text.size() < kOneMegabyte) inputs.back().text += "the quick brown fox ";
  // Warm up: patterns are compiled on first use.
  quill::classifyInput("warm.up");

  std::printf("%-20s %10s %10s %10s  (classify + normalize, ms per 1 MB, 7 runs)\n", "input",
              "median", "min", "max");
  for (const Input& input : inputs) {
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) runs.push_back(millisecondsFor(input.text, 3));
    std::sort(runs.begin(), runs.end());
    std::printf("%-20s %10.3f %10.3f %10.3f\n", input.name, runs[runs.size() / 2], runs.front(),
                runs.back());
  }
  return 0;
}
