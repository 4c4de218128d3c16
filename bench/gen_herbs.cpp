// gen_herbs: writes a big herbal database for benchmarks, with the shipped
// database's two tables and columns, generated CJK names and memo values of
// realistic size. Deterministic: the same arguments give the same file.
//
//   gen_herbs <categories> <herbs> <out.mdb> [--memo-bytes N]
//             [--password P | --password-file FILE]
//
// <categories> rows in EH_QORVA_TYPE (the first 21 are the real category
// names), <herbs> rows in EH_QORVA_CONTENT spread evenly over the categories
// and grouped by category. Each memo value takes about N bytes as stored
// (UTF-16, varying from N/2 to 3N/2; default 160, 0 = empty memos). Prints
// the file size and the writer's time; exit code 1 on error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "writer/atomic_file.h"
#include "writer/database_builder.h"
#include "writer/database_writer.h"

namespace {

using herbal::Status;
using namespace herbal::writer;

const char* const kCategories[] = {
    "解表药",     "清热药", "泻下药", "祛风湿药", "化湿药",     "利水渗湿药",     "温里药",
    "理气药",     "消食药", "驱虫药", "止血药",   "活血化瘀药", "化痰止咳平喘药", "安神药",
    "平肝息风药", "开窍药", "补虚药", "收涩药",   "涌吐药",     "攻毒杀虫止痒药", "拔毒化腐生肌药"};

// Characters herb texts are made of; names and texts draw from it.
const std::u16string kAlphabet =
    u"草木花叶根茎皮果子仁参芪归芎地黄芍药甘苓术泽泻柴胡黄连芩柏栀知母石膏"
    u"麻桂枝辛夷防风荆芥羌活独白芷细薄荷牛蒡蝉蜕桑菊葛升天南星半夏陈香附"
    u"砂豆蔻厚朴苍藿佩兰茯猪薏苡车前滑通淡竹灯心金钱蒿茵陈大戟芫遂巴丹";
const std::u16string kPunctuation = u"，。、；";

std::vector<std::string> Utf8Units(std::u16string_view text) {
  std::vector<std::string> out;
  for (char16_t c : text) out.push_back(herbal::Utf16ToUtf8(std::u16string(1, c)));
  return out;
}

class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint32_t Next() {  // xorshift64*: fast and the same everywhere
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 2685821657736338717ULL) >> 32);
  }
  std::u16string Word(size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.push_back(kAlphabet[Next() % kAlphabet.size()]);
    return s;
  }
  // About `bytes` bytes of UTF-16 text with punctuation every few
  // characters, made as UTF-8 directly (every character takes 3 bytes) so
  // that generating stays cheap beside writing.
  std::string Text(size_t bytes) {
    static const std::vector<std::string> letters = Utf8Units(kAlphabet);
    static const std::vector<std::string> marks = Utf8Units(kPunctuation);
    const size_t chars = bytes / 2;
    std::string s;
    s.reserve(3 * chars);
    size_t n = 0;
    while (n < chars) {
      for (size_t k = 3 + Next() % 8; k > 0 && n < chars; --k, ++n) {
        s += letters[Next() % letters.size()];
      }
      if (n < chars) {
        s += marks[Next() % marks.size()];
        ++n;
      }
    }
    return s;
  }

 private:
  uint64_t state_;
};

// A number in CJK digits: makes generated names unique.
std::u16string CjkNumber(size_t n) {
  static const char16_t kDigits[] = u"零一二三四五六七八九";
  std::u16string s;
  do {
    s.insert(s.begin(), kDigits[n % 10]);
    n /= 10;
  } while (n);
  return s;
}

int Usage() {
  std::fputs(
      "usage: gen_herbs <categories> <herbs> <out.mdb> [--memo-bytes N]\n"
      "                 [--password P | --password-file FILE]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const long categories = std::strtol(argv[1], nullptr, 10);
  const long herbs = std::strtol(argv[2], nullptr, 10);
  const std::string out = argv[3];
  long memo_bytes = 160;
  DatabaseOptions options;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--memo-bytes" && i + 1 < argc) {
      memo_bytes = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--password" && i + 1 < argc) {
      options.password = argv[++i];
    } else if (arg == "--password-file" && i + 1 < argc) {
      if (Status s = ReadPasswordFile(argv[++i], &options.password); !s.ok()) {
        std::fprintf(stderr, "gen_herbs: %s\n", s.message().c_str());
        return 1;
      }
    } else {
      return Usage();
    }
  }
  if (categories < 1 || herbs < 0 || memo_bytes < 0 || memo_bytes > 4'000'000) return Usage();

  auto start = std::chrono::steady_clock::now();
  TableDefinition type_table{"EH_QORVA_TYPE", {{"TYPE", ColumnType::kText, 50}}};
  TableDefinition content{"EH_QORVA_CONTENT", {}};
  const std::pair<const char*, int> columns[] = {
      {"TYPE", 50},    {"药物名称", 50},   {"类别", 50},     {"英文名称", 100}, {"别名", 255},
      {"来源", 0},     {"植物形态1", 255}, {"植物形态2", 0}, {"生长地", 0},     {"采制", 0},
      {"化学成分", 0}, {"性味", 255},      {"功能主治", 0},  {"附注", 0}};
  for (const auto& [name, chars] : columns) {
    content.columns.push_back(
        {name, chars ? ColumnType::kText : ColumnType::kMemo, chars ? chars : 0});
  }
  std::unique_ptr<OutputFile> file;
  std::unique_ptr<DatabaseWriter> writer;
  auto fail = [](const Status& s) {
    std::fprintf(stderr, "gen_herbs: %s\n", s.message().c_str());
    return 1;
  };
  Status s = AtomicFile::Open(out, &file);
  if (!s.ok()) return fail(s);
  s = DatabaseWriter::Create({type_table, content}, options, file.get(), &writer);
  if (!s.ok()) return fail(s);

  Generator gen(20240101);
  std::vector<std::string> category_names;
  for (long c = 0; c < categories; ++c) {
    category_names.push_back(c < 21 ? kCategories[c]
                                    : herbal::Utf16ToUtf8(gen.Word(2) + u"药" + CjkNumber(c)));
    s = writer->AddRow(0, {category_names.back()});
    if (!s.ok()) return fail(s);
  }
  std::vector<std::string> values(14);
  RowValues row(14);
  for (long c = 0; c < categories; ++c) {
    // Herbs c, c + categories, ...: an even spread, grouped by category.
    for (long h = c; h < herbs; h += categories) {
      auto memo = [&] {
        return memo_bytes == 0 ? std::string()
                               : gen.Text(memo_bytes / 2 + gen.Next() % (memo_bytes + 1));
      };
      values[0] = category_names[c];
      values[1] = herbal::Utf16ToUtf8(gen.Word(2 + gen.Next() % 2) + CjkNumber(h));
      values[2] = herbal::Utf16ToUtf8(gen.Word(4));
      values[3] = "Herba Generata " + std::to_string(h);
      values[4] = herbal::Utf16ToUtf8(gen.Word(3) + u"、" + gen.Word(2) + u"、" + gen.Word(3));
      values[5] = memo();
      values[6] = gen.Text(2 * (40 + gen.Next() % 120));
      values[7] = memo();
      values[8] = memo();
      values[9] = memo();
      values[10] = memo();
      values[11] = herbal::Utf16ToUtf8(gen.Word(2) + u"，" + gen.Word(1) + u"。");
      values[12] = memo();
      values[13] = memo();
      for (size_t i = 0; i < values.size(); ++i) row[i] = values[i];
      s = writer->AddRow(1, row);
      if (!s.ok()) return fail(s);
    }
  }
  s = writer->Finish();
  if (s.ok()) s = file->Commit();
  if (!s.ok()) return fail(s);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("gen_herbs: %ld categories, %ld herbs, %s written in %.3f s\n", categories, herbs,
              out.c_str(), seconds);
  return 0;
}
