// The audit of a kit made by tools/make_distribution.sh, run as a teacher's script runs it,
// and the maker's signed sums checked with sha256sum and minisign.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace qv::e2e {
namespace {

// A JSON value, parsed strictly: what a script's JSON reader would accept, nothing more.
struct Json {
  // Numbers have two kinds so that a schema's "integer" can refuse 1.5. The kind follows the
  // spelling: 12 is kInteger, while 12.0 and 1e3 are kNumber.
  enum Kind { kNull, kBool, kInteger, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  // A vector may be declared with the type still being defined, which lets values nest without
  // pointers.
  std::vector<Json> items;
  std::vector<std::string> keys;  // an object's members: keys[i] names values[i]
  std::vector<Json> values;

  // Gives the first member of that name, or null if there is none, as for a value that is not an
  // object. The pointer looks into this value and lasts only as long as it does.
  const Json* Member(const std::string& key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return &values[i];
    }
    return nullptr;
  }
};

// A recursive-descent parser over one text: Value picks a branch by the next character and calls
// itself for members and items. Every failure is thrown as an exception, so a caller gets a whole
// document or none.
class JsonParser {
 public:
  // Keeps a view, not a copy, so the text must live until ParseDocument returns. The result holds
  // its own strings and does not need the text afterwards.
  explicit JsonParser(std::string_view text) : text_(text) {}

  Json ParseDocument() {
    Json value = Value();
    Blanks();
    // Without this check a complete value followed by stray text, such as "{} x", would pass.
    if (at_ != text_.size()) Fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
  }
  void Blanks() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
  }
  // Skips blanks even when the word does not follow. At the end of the text substr gives an empty
  // view, which matches no word, so no separate end check is needed.
  bool Take(std::string_view word) {
    Blanks();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void Expect(std::string_view word) {
    if (!Take(word)) Fail("expected " + std::string(word));
  }
  std::string String() {
    Expect("\"");
    std::string s;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative
      // there and be taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c == '\\') {
        if (at_ >= text_.size()) Fail("cut escape");
        c = text_[at_++];
        if (c == 'u') {
          if (at_ + 4 > text_.size()) Fail("cut escape");
          c = static_cast<char>(std::stoi(std::string(text_.substr(at_, 4)), nullptr, 16));
          at_ += 4;
        } else if (std::string_view("\"\\/").find(c) == std::string::npos) {
          // A quote, backslash or slash stands for itself and skips this line. Fail returns
          // nothing, so the comma expression supplies a char to give the conditional its type.
          c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : (Fail("bad escape"), c);
        }
      }
      s += c;
    }
    // The loop stops at a quote or at the end of the text; in the second case this fails, which is
    // how an unclosed string is found.
    Expect("\"");
    return s;
  }
  Json Value() {
    Json v;
    Blanks();
    if (at_ >= text_.size()) Fail("no value");
    // Only looked at, not consumed: each branch takes its opening character itself.
    const char c = text_[at_];
    if (c == '{') {
      v.kind = Json::kObject;
      Expect("{");
      // The empty object is settled before the loop, so a member must follow every comma: {"a":1,}
      // fails because String finds no quote.
      if (!Take("}")) {
        do {
          v.keys.push_back(String());
          Expect(":");
          v.values.push_back(Value());
        } while (Take(","));
        Expect("}");
      }
    } else if (c == '[') {
      v.kind = Json::kArray;
      Expect("[");
      if (!Take("]")) {
        // A comma must be followed by an item here too: in [1,] the nested call meets "]" and
        // fails with "not a value".
        do v.items.push_back(Value());
        while (Take(","));
        Expect("]");
      }
    } else if (c == '"') {
      v.kind = Json::kString;
      v.text = String();
    } else if (Take("true") || Take("false")) {
      v.kind = Json::kBool;
      // The word has been consumed, so look back at its last two letters: "true" ends in "ue",
      // "false" in "se".
      v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
    } else if (Take("null")) {
      v.kind = Json::kNull;
    } else {
      const std::size_t start = at_;
      // The leading minus is passed before the loop, where it would make the number count as no
      // integer; -5 is thus kInteger.
      if (text_[at_] == '-') ++at_;
      bool integer = true;
      while (at_ < text_.size() &&
             std::string_view("0123456789.eE+-").find(text_[at_]) != std::string::npos) {
        integer = integer && std::isdigit(static_cast<unsigned char>(text_[at_]));
        ++at_;
      }
      // Nothing was consumed, so the character starts no JSON value. A lone minus gets past this
      // and makes stod throw instead.
      if (at_ == start) Fail("not a value");
      v.kind = integer ? Json::kInteger : Json::kNumber;
      v.number = std::stod(std::string(text_.substr(start, at_ - start)));
    }
    return v;
  }

  std::string_view text_;
  // Moves only forward and never past the end of the text, which the substr calls rely on, since
  // they throw beyond it.
  std::size_t at_ = 0;
};

// What of JSON Schema the audit's schema uses: type (one or a list), enum of strings,
// required, properties, additionalProperties false, items, its one pattern, minimum. Appends one
// line per violation to `problems`.
void Validate(const Json& schema, const Json& value, const std::string& where,
              std::vector<std::string>& problems) {
  // `where` is the path of the value so far, such as $.files[2].length, and grows with each
  // recursive call. Both forms of "type" end up in one list: a single name comes from the text, a
  // list from the items, and the other source is empty.
  if (const Json* type = schema.Member("type")) {
    std::vector<std::string> types;
    if (type->kind == Json::kString) types.push_back(type->text);
    for (const Json& t : type->items) types.push_back(t.text);
    static const std::map<Json::Kind, std::string> kNames = {
        {Json::kNull, "null"},     {Json::kBool, "boolean"},  {Json::kInteger, "integer"},
        {Json::kNumber, "number"}, {Json::kString, "string"}, {Json::kArray, "array"},
        {Json::kObject, "object"}};
    if (std::find(types.begin(), types.end(), kNames.at(value.kind)) == types.end()) {
      problems.push_back(where + ": a " + kNames.at(value.kind) + " where the schema wants " +
                         types.front());
      // The remaining checks assume the right kind, so a value of the wrong kind gets this one
      // line and no more.
      return;
    }
  }
  if (const Json* allowed = schema.Member("enum")) {
    bool found = false;
    for (const Json& a : allowed->items) found = found || a.text == value.text;
    if (!found) problems.push_back(where + ": \"" + value.text + "\" is none of the enum");
  }
  // Null has no text to match, so a digest that the schema allows to be null is let through here.
  if (const Json* pattern = schema.Member("pattern"); pattern && value.kind == Json::kString) {
    // The one pattern the schema uses (std::regex draws false warnings from GCC 12).
    if (pattern->text != "^[0-9a-f]{64}$") {
      problems.push_back(where + ": the checker does not know the pattern " + pattern->text);
    } else if (value.text.size() != 64 ||
               value.text.find_first_not_of("0123456789abcdef") != std::string::npos) {
      problems.push_back(where + ": \"" + value.text + "\" does not match " + pattern->text);
    }
  }
  if (const Json* minimum = schema.Member("minimum"); minimum && value.kind == Json::kInteger) {
    if (value.number < minimum->number) problems.push_back(where + ": below the minimum");
  }
  if (value.kind == Json::kObject) {
    if (const Json* required = schema.Member("required")) {
      for (const Json& key : required->items) {
        if (!value.Member(key.text)) problems.push_back(where + ": no \"" + key.text + "\"");
      }
    }
    const Json* properties = schema.Member("properties");
    for (std::size_t i = 0; i < value.keys.size(); ++i) {
      const std::string& key = value.keys[i];
      const Json& member = value.values[i];
      // Null both when the schema lists no properties and when it does not list this one.
      const Json* property = properties ? properties->Member(key) : nullptr;
      if (property) {
        // Members the schema lists are checked in depth. The others count as problems only where
        // additionalProperties is literally false; absent or true lets them pass.
        Validate(*property, member, where + "." + key, problems);
      } else if (const Json* extra = schema.Member("additionalProperties");
                 extra && extra->kind == Json::kBool && !extra->boolean) {
        problems.push_back(where + ": \"" + key + "\" is not in the schema");
      }
    }
  }
  if (const Json* items = schema.Member("items"); items && value.kind == Json::kArray) {
    for (std::size_t i = 0; i < value.items.size(); ++i) {
      Validate(*items, value.items[i], where + "[" + std::to_string(i) + "]", problems);
    }
  }
}

// Parses `document` and checks it against the audit's schema in docs/; the problems found.
std::vector<std::string> SchemaProblems(const std::string& document) {
  // Parsed once, on the first call, and outside the try block: a broken schema throws to the test
  // instead of being reported as a problem of the document. The temporary string lasts to the end
  // of this statement, long enough for the parser's view of it.
  static const Json schema =
      JsonParser(ReadFile(QV_SOURCE_DIR "/docs/qvverify_audit.schema.json")).ParseDocument();
  std::vector<std::string> problems;
  try {
    Validate(schema, JsonParser(document).ParseDocument(), "$", problems);
  } catch (const std::exception& e) {
    // Text that does not parse becomes a problem like the others, so callers need only compare
    // with an empty list.
    problems.push_back(e.what());
  }
  return problems;
}

// Tests the checker itself, since one that found nothing would let every audit pass. The bad texts
// have in turn a missing member, a wrong type, an extra member, an unknown status, a malformed
// digest, a fraction for a length and text after the end.
TEST(AuditSchemaCheckTest, TheCheckerRefusesWhatTheSchemaRefuses) {
  const std::string good =
      R"({"sound": true, "files": [{"name": "a", "status": "ok", "expected_length": 1,
          "length": null, "expected_sha256": null, "sha256": null}]})";
  EXPECT_EQ(SchemaProblems(good), std::vector<std::string>{});
  for (const std::string& bad : {
           std::string(R"({"sound": true})"),
           std::string(R"({"sound": "yes", "files": []})"),
           std::string(R"({"sound": true, "files": [], "more": 1})"),
           std::string(R"({"sound": true, "files": [{"name": "a", "status": "fine",
               "expected_length": 1, "length": 1, "expected_sha256": null, "sha256": null}]})"),
           std::string(R"({"sound": true, "files": [{"name": "a", "status": "ok",
               "expected_length": 1, "length": 1, "expected_sha256": "ABC", "sha256": null}]})"),
           std::string(R"({"sound": true, "files": [{"name": "a", "status": "ok",
               "expected_length": 1.5, "length": 1, "expected_sha256": null, "sha256": null}]})"),
           std::string(R"({"sound": true, "files": []} x)"),
       }) {
    EXPECT_FALSE(SchemaProblems(bad).empty()) << bad;
  }
}

// Sorted, because readdir promises no order and the results are compared with fixed lists and
// between snapshots.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot list " + dir);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a program in `dir` with QV_DISPLAY=none. Runs that need other variables or typed input call
// RunProgram directly.
RunResult RunTool(const std::string& program, const std::string& dir, std::vector<std::string> args,
                  bool unprivileged = false) {
  RunOptions options;
  options.args = std::move(args);
  options.unprivileged = unprivileged;
  options.env = {"QV_DISPLAY=none"};
  return RunProgram(program, dir, options);
}

// A line end closes a line and opens none: "a\nb\n" gives two lines, so counts match the number of
// files reported.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Everything of a directory that the audit must leave as it is.
std::string Snapshot(const std::string& dir) {
  std::ostringstream s;
  for (const std::string& name : NamesIn(dir)) {
    struct stat st;
    // lstat describes a symbolic link itself, not its target, so a link replaced by a file would
    // show.
    if (lstat((dir + "/" + name).c_str(), &st) != 0) throw std::runtime_error("lstat " + name);
    // The inode shows a file replaced by an equal copy, and the change time shows a write whose
    // modification time was set back. The access time is left out because merely reading a file
    // may alter it.
    s << name << " " << st.st_mode << " " << st.st_size << " " << st.st_ino << " "
      << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " " << st.st_ctim.tv_sec << "."
      << st.st_ctim.tv_nsec << " ";
    // A file that the user running the suite may not read (the unreadable case, when the
    // suite does not run as root) is held to its size and times alone.
    const std::string path = dir + "/" + name;
    // The file type is tested first: opening a FIFO that has no writer would block the suite.
    if (S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0) {
      // std::hash need only be stable within one run of the program, which is enough since both
      // snapshots are taken by the same test.
      s << std::hash<std::string>{}(ReadFile(path));
    }
    s << "\n";
  }
  return s.str();
}

// One signed distribution for the whole suite, made as a maintainer makes it.
class AuditE2eTest : public ::testing::Test {
 protected:
  // The steps build on each other: a key pair, then the source files, then the script that packs
  // and signs them. Tests share the result, so they must not change it; each works on its own
  // unpacked kit. The option -W makes a key without a password, so minisign does not prompt.
  static void SetUpTestSuite() {
    dirs_ = new Dirs;
    const RunResult key = RunTool("/usr/bin/minisign", dirs_->keys.path(),
                                  {"-G", "-W", "-p", "test.pub", "-s", "test.key"});
    ASSERT_EQ(key.exit_status, 0) << key.err;
    const RunResult source =
        RunTool(QV_DISTRIBUTION_SOURCE_BIN, dirs_->source.path(), {"stand-ins", "."});
    ASSERT_EQ(source.exit_status, 0) << source.err;
    RunOptions options;
    options.args = {"--sign", dirs_->keys / "test.key", dirs_->source.path(), dirs_->out.path()};
    // The macro stands outside the quotes and is joined to the literal before it. The fixed
    // SOURCE_DATE_EPOCH matches that of the password test, which expects equal sums from a second
    // run.
    options.env = {"QV_RELEASE_BUILD_DIR=" QV_RELEASE_BUILD_DIR, "SOURCE_DATE_EPOCH=1700000000"};
    const RunResult made =
        RunProgram(QV_SOURCE_DIR "/tools/make_distribution.sh", dirs_->out.path(), options);
    ASSERT_EQ(made.exit_status, 0) << made.err;
    // Later checks run as the unprivileged user, who must be able to reach these files.
    dirs_->out.GiveToUnprivilegedUser();
    dirs_->keys.GiveToUnprivilegedUser();  // the learner's side checks with the public key
  }
  static void TearDownTestSuite() { delete dirs_; }

  void SetUp() override {
    // Stops a test here if the suite's setup did not get as far as making the archive.
    ASSERT_TRUE(Exists(dirs_->out / "quorva-linux-x86_64.tar.gz"));
    // Must come before tar, which runs as that user and has to write into the directory.
    kit.GiveToUnprivilegedUser();
    const RunResult r = RunTool("/usr/bin/tar", kit.path(),
                                {"-xzf", dirs_->out / "quorva-linux-x86_64.tar.gz"}, true);
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }

  // Runs the kit's own qvverify as the unprivileged user. Root could read a file of mode 0, and
  // the unreadable case would not arise.
  RunResult Audit(std::vector<std::string> args = {"--audit"}) {
    return RunTool(kit / "qvverify", kit.path(), std::move(args), true);
  }

  struct Dirs {
    TempDir keys, source, out;
  };
  static Dirs* dirs_;
  // Fresh for each test, as gtest builds a new fixture object every time, so a test may damage its
  // files freely.
  TempDir kit;
};

AuditE2eTest::Dirs* AuditE2eTest::dirs_ = nullptr;

TEST_F(AuditE2eTest, SumsAreCheckedBySha256sumAndTheSignatureByMinisign) {
  const std::string out = dirs_->out.path();
  // The whole listing is compared, so a leftover file would fail the test as surely as a missing
  // one.
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{
                              "SHA256SUMS", "SHA256SUMS.minisig", "quorva-linux-x86_64.tar.gz",
                              "quorva-linux-x86_64.zip", "quorva-tools-linux-x86_64.tar.gz"}));
  const RunResult sums = RunTool("/usr/bin/sha256sum", out, {"-c", "SHA256SUMS"}, true);
  EXPECT_EQ(sums.exit_status, 0) << sums.err;
  // Follows the order of the lines in SHA256SUMS, which is not the sorted order above.
  EXPECT_EQ(sums.out,
            "quorva-linux-x86_64.zip: OK\nquorva-linux-x86_64.tar.gz: OK\n"
            "quorva-tools-linux-x86_64.tar.gz: OK\n");
  const RunResult signature = RunTool(
      "/usr/bin/minisign", out, {"-V", "-p", dirs_->keys / "test.pub", "-m", "SHA256SUMS"}, true);
  EXPECT_EQ(signature.exit_status, 0) << signature.err;

  // A sum changed by one digit fails both checks.
  TempDir forged;
  std::string bytes = ReadFile(out + "/SHA256SUMS");
  // The first character is a digit of the first sum. A 0 becomes 1 and anything else becomes 0, so
  // it differs whatever the sum was.
  bytes[0] = bytes[0] == '0' ? '1' : '0';
  WriteFile(forged / "SHA256SUMS", bytes);
  for (const std::string name : {"quorva-linux-x86_64.zip", "quorva-linux-x86_64.tar.gz",
                                 "quorva-tools-linux-x86_64.tar.gz", "SHA256SUMS.minisig"}) {
    // The rest is copied unchanged, so only the altered digit can make the two checks fail.
    WriteFile(forged / name, ReadFile(out + "/" + name));
  }
  EXPECT_EQ(
      RunTool("/usr/bin/sha256sum", forged.path(), {"-c", "--quiet", "SHA256SUMS"}).exit_status, 1);
  EXPECT_NE(RunTool("/usr/bin/minisign", forged.path(),
                    {"-V", "-p", dirs_->keys / "test.pub", "-m", "SHA256SUMS"})
                .exit_status,
            0);
}

// A key with a password: read from the file QV_SIGN_PASSWORD_FILE names, never an argument;
// a wrong one writes nothing; a later run without --sign takes the old signature away.
TEST_F(AuditE2eTest, APasswordComesFromItsFileAndAWrongOneWritesNothing) {
  TempDir keys, out;
  RunOptions generate;
  generate.args = {"-G", "-p", "locked.pub", "-s", "locked.key"};
  // Given twice because minisign asks for a new password and then for its confirmation.
  generate.input = "right horse\nright horse\n";
  ASSERT_EQ(RunProgram("/usr/bin/minisign", keys.path(), generate).exit_status, 0);
  WriteFile(keys / "password", "right horse\n");
  WriteFile(keys / "wrong", "wrong horse\n");
  auto make = [&](std::vector<std::string> args, const std::string& password_file) {
    RunOptions options;
    options.args = std::move(args);
    options.env = {"QV_RELEASE_BUILD_DIR=" QV_RELEASE_BUILD_DIR, "SOURCE_DATE_EPOCH=1700000000"};
    // An empty name leaves the variable out altogether, as the run without a signature needs.
    if (!password_file.empty()) options.env.push_back("QV_SIGN_PASSWORD_FILE=" + password_file);
    return RunProgram(QV_SOURCE_DIR "/tools/make_distribution.sh", out.path(), options);
  };
  const std::string source = dirs_->source.path();
  RunResult r = make({"--sign", keys / "locked.key", source, out / "wrong"}, keys / "wrong");
  EXPECT_NE(r.exit_status, 0);
  // The target directory did not exist before the run, so its absence shows that nothing was
  // written.
  EXPECT_FALSE(Exists(out / "wrong")) << r.err;
  EXPECT_EQ(r.err.find("wrong horse"), std::string::npos);
  // minisign's reason is told, without the prompt that no one is there to answer.
  EXPECT_NE(r.err.find("Wrong password for that key\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Password:"), std::string::npos) << r.err;

  r = make({"--sign", keys / "locked.key", source, out / "signed"}, keys / "password");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // Each find gives npos when the password is absent. The sum of two npos wraps, and so does 2 *
  // npos, to the same value; a password found in either stream gives another number.
  EXPECT_EQ(r.out.find("right horse") + r.err.find("right horse"), 2 * std::string::npos);
  EXPECT_EQ(r.err.find("Password:"), std::string::npos) << r.err;
  RunOptions check;
  check.args = {"-V", "-p", keys / "locked.pub", "-m", "SHA256SUMS"};
  EXPECT_EQ(RunProgram("/usr/bin/minisign", out / "signed", check).exit_status, 0);
  // The same sources give the same archives, so the same sums.
  EXPECT_EQ(ReadFile(out / "signed/SHA256SUMS"), ReadFile(dirs_->out / "SHA256SUMS"));

  // The same directory as the signed run, so there is an old signature to take away.
  r = make({source, out / "signed"}, "");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(Exists(out / "signed/SHA256SUMS.minisig"));
  EXPECT_TRUE(Exists(out / "signed/SHA256SUMS"));
}

TEST_F(AuditE2eTest, ASoundKitIsOkByContentAndItsDigestsAreSha256sums) {
  const std::string before = Snapshot(kit.path());
  const RunResult text = Audit();
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines.front(), "lesson1.bas: ok");
  for (const std::string& line : lines) {
    // These two files have no recorded digest, as the null expected_sha256 further down confirms.
    // The colon in the prefix keeps longer names from matching.
    const bool by_length = line.starts_with("qvverify:") || line.starts_with("qvcon.qv_:");
    EXPECT_EQ(line.substr(line.find(':')), by_length ? ": ok (by length alone)" : ": ok") << line;
  }

  const RunResult json = Audit({"--audit", "--json"});
  EXPECT_EQ(json.exit_status, 0) << json.err;
  // Compared with an empty list rather than asked whether it is empty, so a failure prints the
  // problems.
  EXPECT_EQ(SchemaProblems(json.out), std::vector<std::string>{});
  const Json document = JsonParser(json.out).ParseDocument();
  EXPECT_TRUE(document.Member("sound")->boolean);
  const std::vector<Json>& files = document.Member("files")->items;
  ASSERT_EQ(files.size(), 33u);
  for (const Json& file : files) {
    const std::string name = file.Member("name")->text;
    SCOPED_TRACE(name);
    // sha256sum is the independent judge of the digests; its output starts with 64 hex digits. The
    // "--" keeps a name from being read as an option.
    const RunResult sum = RunTool("/usr/bin/sha256sum", kit.path(), {"--", name});
    ASSERT_EQ(sum.exit_status, 0);
    EXPECT_EQ(file.Member("sha256")->text, sum.out.substr(0, 64));
    const bool stamped = name != "qvverify" && name != "qvcon.qv_";
    EXPECT_EQ(file.Member("expected_sha256")->kind, stamped ? Json::kString : Json::kNull);
    if (stamped) {
      EXPECT_EQ(file.Member("expected_sha256")->text, sum.out.substr(0, 64));
    }
  }
  // Has to come before the learner's run, which records its result in qvcon.qv_ and so may change
  // the kit.
  EXPECT_EQ(Snapshot(kit.path()), before);

  // The learner's run after the audits: verified as ever.
  const RunResult learner = RunTool(kit / "qvverify", kit.path(), {}, true);
  // The exit status is 0 in failing learner's runs too. The outcome is byte 1344 of qvcon.qv_: "V"
  // when the kit passed, "n" when it did not.
  EXPECT_EQ(learner.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_")[1344], 'V');
}

TEST_F(AuditE2eTest, EveryStatusOnARealKitAndNothingIsChanged) {
  // Taken before the file is altered, because the audit must name the original digest as the
  // expected one.
  const std::string sum_of_game3 = RunTool("/usr/bin/sha256sum", kit.path(), {"game3.bas"}).out;
  ASSERT_EQ(unlink((kit / "lesson1.bas").c_str()), 0);
  // One byte more, 3958 to 3959, so the length alone gives it away.
  WriteFile(kit / "lesson3.bas", ReadFile(kit / "lesson3.bas") + "x");
  std::string game3 = ReadFile(kit / "game3.bas");
  // Flips one bit and keeps the length, so only the digest can tell.
  game3[10] ^= 1;
  WriteFile(kit / "game3.bas", game3);
  ASSERT_EQ(unlink((kit / "game4.bas").c_str()), 0);
  ASSERT_EQ(mkdir((kit / "game4.bas").c_str(), 0755), 0);
  ASSERT_EQ(unlink((kit / "game5.bas").c_str()), 0);
  ASSERT_EQ(mkfifo((kit / "game5.bas").c_str(), 0666), 0);  // no writer: an open would wait
  ASSERT_EQ(rename((kit / "game6.bas").c_str(), (kit / "elsewhere").c_str()), 0);
  // The target still has the right bytes; the link must be refused all the same.
  ASSERT_EQ(symlink("elsewhere", (kit / "game6.bas").c_str()), 0);
  ASSERT_EQ(chmod((kit / "game7.bas").c_str(), 0), 0);  // the ordinary user cannot read it
  // Expected to be ok below: the audit finds the file despite the other case and reports it under
  // its lower-case name.
  ASSERT_EQ(rename((kit / "game8.bas").c_str(), (kit / "GAME8.BAS").c_str()), 0);
  // Taken after the damage, so it covers the FIFO, the link and the unreadable file as well.
  const std::string before = Snapshot(kit.path());

  const RunResult text = Audit();
  EXPECT_EQ(text.exit_status, 1);
  EXPECT_EQ(text.err, "");
  const std::vector<std::string> lines = Lines(text.out);
  // Still one line for each file of the kit: the missing one is reported, and "elsewhere" adds
  // none.
  ASSERT_EQ(lines.size(), 33u) << text.out;
  // Beginnings of lines, not whole lines: the game3 entry, for one, stops before the digest that
  // was found.
  const std::map<std::string, std::string> want = {
      {"lesson1.bas", "lesson1.bas: missing: expected a file of 2841 bytes, found none"},
      {"lesson3.bas", "lesson3.bas: wrong length: expected 3958 bytes, found 3959 bytes"},
      {"game3.bas",
       "game3.bas: different content: expected sha256 " + sum_of_game3.substr(0, 64) + ", found "},
      {"game4.bas",
       "game4.bas: not a regular file: expected a file of 11502 bytes, found a directory, link or "
       "device"},
      {"game5.bas",
       "game5.bas: not a regular file: expected a file of 9968 bytes, found a directory, link or "
       "device"},
      {"game6.bas",
       "game6.bas: not a regular file: expected a file of 13041 bytes, found a directory, link or "
       "device"},
      {"game7.bas",
       "game7.bas: unreadable: expected a file of 10719 bytes, found one that cannot be read (70 "
       "Permission denied"},
      {"game8.bas", "game8.bas: ok"},
  };
  for (const std::string& line : lines) {
    const std::string name = line.substr(0, line.find(':'));
    SCOPED_TRACE(name);
    if (auto it = want.find(name); it != want.end()) {
      EXPECT_TRUE(line.starts_with(it->second)) << line;
    } else {
      // A file left alone must be reported as ok, so damage to one file may not spill over to
      // another.
      EXPECT_TRUE(line == name + ": ok" || line == name + ": ok (by length alone)") << line;
    }
  }

  // The options in the other order than in the sound kit's test; both orders must work.
  const RunResult json = Audit({"--json", "--audit"});
  EXPECT_EQ(json.exit_status, 1);
  EXPECT_EQ(SchemaProblems(json.out), std::vector<std::string>{});
  const Json document = JsonParser(json.out).ParseDocument();
  EXPECT_FALSE(document.Member("sound")->boolean);
  // The pointers look into `document`, which must outlive the map.
  std::map<std::string, const Json*> by_name;
  for (const Json& file : document.Member("files")->items)
    by_name[file.Member("name")->text] = &file;
  EXPECT_EQ(by_name.at("lesson1.bas")->Member("length")->kind, Json::kNull);
  EXPECT_EQ(by_name.at("lesson3.bas")->Member("length")->number, 3959);
  // With the wrong length known, no digest is given for the content.
  EXPECT_EQ(by_name.at("lesson3.bas")->Member("sha256")->kind, Json::kNull);
  EXPECT_EQ(by_name.at("game3.bas")->Member("status")->text, "different content");
  EXPECT_EQ(by_name.at("game5.bas")->Member("status")->text, "not a regular file");
  EXPECT_EQ(by_name.at("game7.bas")->Member("status")->text, "unreadable");

  EXPECT_EQ(Snapshot(kit.path()), before);

  // The learner's run is as it was: length alone, the first fault (the missing lesson).
  const RunResult learner = RunTool(kit / "qvverify", kit.path(), {}, true);
  EXPECT_EQ(learner.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_")[1344], 'n');
  EXPECT_NE(learner.err.find("lesson1.bas: missing"), std::string::npos) << learner.err;
}

TEST_F(AuditE2eTest, ContentTheLearnersRunDoesNotReadIsFoundByTheAudit) {
  std::string lesson = ReadFile(kit / "lesson5.bas");
  // Swaps one character for another, so the length stays and the learner's run, which goes by
  // length, still ends in "V". The audit compares digests and must end with status 1.
  lesson[0] = lesson[0] == '1' ? '2' : '1';  // same length
  WriteFile(kit / "lesson5.bas", lesson);
  const RunResult learner = RunTool(kit / "qvverify", kit.path(), {}, true);
  EXPECT_EQ(learner.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_")[1344], 'V');
  const RunResult audit = Audit();
  EXPECT_EQ(audit.exit_status, 1);
  EXPECT_NE(audit.out.find("lesson5.bas: different content"), std::string::npos) << audit.out;
}

// What the learner's guide says of the two: a copy that turned the line ends into another
// system's changes a file's length, which fails the verification; the audit names it.
TEST_F(AuditE2eTest, ACopyThatTurnedTheLineEndsFailsTheLearnersRun) {
  std::string lesson = ReadFile(kit / "lesson5.bas");
  // Without CR LF in the file the loop below would change nothing and the test would prove
  // nothing.
  ASSERT_NE(lesson.find("\r\n"), std::string::npos);
  // Erases the CR and keeps the LF. Each round removes one pair, so the loop ends, and the file
  // gets one byte shorter for each line end.
  for (std::size_t at; (at = lesson.find("\r\n")) != std::string::npos;) lesson.erase(at, 1);
  WriteFile(kit / "lesson5.bas", lesson);
  const RunResult learner = RunTool(kit / "qvverify", kit.path(), {}, true);
  EXPECT_EQ(learner.exit_status, 0);
  EXPECT_EQ(ReadFile(kit / "qvcon.qv_")[1344], 'n');
  // The message has to give the size found, which is that of the shortened text.
  EXPECT_NE(learner.err.find("lesson5.bas: " + std::to_string(lesson.size()) + " bytes"),
            std::string::npos)
      << learner.err;
  const RunResult audit = Audit();
  EXPECT_EQ(audit.exit_status, 1);
  EXPECT_NE(audit.out.find("lesson5.bas: wrong length"), std::string::npos) << audit.out;
}

// Status 2 sets a wrong call apart from a kit with faults, which gives 1. The calls tried are
// --json without --audit, an unknown option and a word without dashes.
TEST_F(AuditE2eTest, AUsageErrorIsStatus2AndRunsNothing) {
  const std::string before = Snapshot(kit.path());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--json"}, {"--audit", "--verbose"}, {"audit"}}) {
    const RunResult r = Audit(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: qvverify [--audit [--json]]\n");
  }
  // An unchanged qvcon.qv_ shows that no learner's run was started in place of the refused call.
  EXPECT_EQ(Snapshot(kit.path()), before);
}

}  // namespace
}  // namespace qv::e2e
