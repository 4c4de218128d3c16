// dialect_bench: whether the translation of Access SQL grows linearly with
// the statement. Not a test: it prints figures and judges nothing.
//
//   dialect_bench [--terms N] [--rounds R]
//
// For N (default 100,000) and 4 N terms of one chain of an operator
// ("SELECT c0 & c1 & ... FROM t"; &, +, -, Mod, And, Xor, and a WHERE of
// comparisons joined by Or), it times TranslateAccessSql against
// a reference in the same process, the tokenizer alone over the same text,
// alternating the two, R rounds (default 5), and prints the medians, the
// ratio of each to its reference and the ratio of 4 N to N (4 is linear).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/sql/dialect/access_dialect.h"
#include "driver/sql/dialect/access_tokenizer.h"

namespace {

using Clock = std::chrono::steady_clock;

// SELECT c0 op c1 op ... FROM t; for "OR =", a condition c0 = 0 OR c1 = 1 ...
std::string Chain(int terms, const std::string& op) {
  if (op == "OR =") {
    std::string sql = "SELECT c0 FROM t WHERE c0 = 0";
    for (int i = 1; i < terms; ++i)
      sql += " OR c" + std::to_string(i % 97) + " = " + std::to_string(i);
    return sql;
  }
  std::string sql = "SELECT c0";
  for (int i = 1; i < terms; ++i) {
    sql += ' ';
    sql += op;
    sql += " c" + std::to_string(i % 97);
  }
  return sql + " FROM t";
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double TranslateOnce(const std::string& sql) {
  std::string out;
  const auto start = Clock::now();
  herbal::Status s = herbal::driver::sql::TranslateAccessSql(sql, &out);
  const double t = Seconds(start);
  if (!s.ok()) {
    std::fprintf(stderr, "translation failed: %s\n", s.ToString().c_str());
    std::exit(1);
  }
  return t;
}

double TokenizeOnce(const std::string& sql) {
  const auto start = Clock::now();
  size_t pos = 0, tokens = 0;
  for (;;) {
    herbal::driver::sql::AccessToken kind;
    pos += herbal::driver::sql::NextAccessToken(sql, pos, &kind);
    ++tokens;
    if (kind == herbal::driver::sql::AccessToken::kEnd) break;
  }
  const double t = Seconds(start);
  if (tokens == 0) std::exit(1);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double translate = 0, tokenize = 0;
};

Figures Measure(const std::string& sql, int rounds) {
  std::vector<double> translate, tokenize;
  for (int r = 0; r < rounds; ++r) {
    tokenize.push_back(TokenizeOnce(sql));
    translate.push_back(TranslateOnce(sql));
  }
  return {Median(translate), Median(tokenize)};
}

}  // namespace

int main(int argc, char** argv) {
  int terms = 100000, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--terms") == 0) terms = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
  }
  std::printf("%-22s %10s %12s %12s %10s\n", "statement", "terms", "translate s", "tokenize s",
              "ratio");
  for (const char* op : {"&", "+", "-", "Mod", "AND", "Xor", "OR ="}) {
    Figures f[2];
    for (int k = 0; k < 2; ++k) {
      const int n = k == 0 ? terms : 4 * terms;
      const std::string sql = Chain(n, op);
      f[k] = Measure(sql, rounds);
      std::printf("%-22s %10d %12.4f %12.4f %10.1f\n", (std::string("chain of ") + op).c_str(), n,
                  f[k].translate, f[k].tokenize, f[k].translate / f[k].tokenize);
    }
    std::printf("%-22s %10s %12.2f   (4.0 is linear)\n", "  4N / N", "",
                f[1].translate / f[0].translate);
  }
  return 0;
}
