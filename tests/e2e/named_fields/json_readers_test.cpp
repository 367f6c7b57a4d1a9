// Every command that reads JSON (--show, --check, --diff, --import) reads it
// by the same rules: an export with a UTF-8 byte order mark is an export, a
// JSON text that is not an object is refused as JSON (never taken for a save
// file), nesting beyond the bound is refused with the file's name and no
// crash, and a number is whole by its spelling.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/json_text.h"
#include "tests/e2e/batch_mode/veldrin_process.h"

namespace vd::test_support {
namespace {

using Json = nlohmann::ordered_json;

class JsonReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        save_ = read_bytes(fs::path(VELDRIN_SAMPLE_DIR) / "SAVEGAME.DBS");
        write_bytes(dir() / "SAVEGAME.DBS", save_);
        fs::copy_file(fs::path(VELDRIN_SAMPLE_DIR) / "SCENARIO.DBS", dir() / "SCENARIO.DBS");
        ASSERT_EQ(run({"--export", "SAVEGAME.DBS", "2", "iselda.json"}).status, 0);
        export_ = read_text(dir() / "iselda.json");
    }
    const fs::path& dir() const { return temp_.path(); }
    RunResult run(const std::vector<std::string>& args) { return run_veldrin(dir(), args); }
    void put(const std::string& name, const std::string& text) {
        write_bytes(dir() / name, Bytes(text.begin(), text.end()));
    }
    // The export with one key's value replaced as text.
    std::string with_value(const std::string& key, const std::string& value) const {
        std::string t = export_;
        const std::size_t from = t.find("\"" + key + "\": ") + key.size() + 4;
        return t.replace(from, t.find_first_of(",\n", from) - from, value);
    }

    // Each reader on `file`, as a script would call it.
    struct Reader {
        const char* name;
        std::vector<std::string> args;
        int refused;  // the status of a refusal
    };
    static std::vector<Reader> readers(const std::string& file) {
        return {
            {"--show", {"--show", file}, 1},
            {"--show --json", {"--show", "--json", file}, 1},
            {"--check", {"--check", file}, 2},
            {"--check --json", {"--check", "--json", file}, 2},
            {"--diff", {"--diff", "iselda.json", file}, 2},
            {"--diff (second)", {"--diff", file, "iselda.json"}, 2},
            {"--import", {"--import", "SAVEGAME.DBS", "2", file}, 1},
        };
    }

    TempDir temp_;
    Bytes save_;
    std::string export_;
};

TEST_F(JsonReaders, AnExportWithAByteOrderMarkIsAnExportInEveryReader) {
    put("bom.json", "\xEF\xBB\xBF" + with_value("strength", "15"));
    const RunResult show = run({"--show", "bom.json"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.rfind("bom.json: export of 1 slot\nslot 2 ISELDA\n", 0), 0u) << show.out;
    EXPECT_NE(show.out.find("STRENGTH: 15"), std::string::npos);
    const RunResult check = run({"--check", "bom.json"});
    EXPECT_EQ(check.status, 0) << check.err << check.out;
    const RunResult diff = run({"--diff", "iselda.json", "bom.json"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.out, "slot 2 ISELDA: STRENGTH 12 -> 15\n");
    const RunResult import = run({"--import", "SAVEGAME.DBS", "2", "bom.json"});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "slot 2 ISELDA: STRENGTH 12 -> 15\n");
}

TEST_F(JsonReaders, AJsonTextThatIsNoObjectIsRefusedAsJsonInEveryReader) {
    // jq -s wraps its input in an array; long enough to pass for a save file.
    std::string slurped = "[" + export_ + "]";
    while (slurped.size() < 20000) slurped += " ";
    const struct {
        std::string text;
        std::string said;
    } texts[] = {
        {slurped, "is an array, not an export: an export is one JSON object"},
        {"\xEF\xBB\xBF" + slurped, "is an array, not an export"},
        {"\"" + std::string(700, 'A') + "\"", "is a string, not an export"},
        {"12345", "is a number, not an export"},
        {"null", "is null, not an export"},
    };
    for (const auto& t : texts) {
        put("not.json", t.text);
        for (const Reader& r : readers("not.json")) {
            SCOPED_TRACE(std::string(r.name) + ": " + t.said);
            const RunResult result = run(r.args);
            EXPECT_EQ(result.status, r.refused) << result.out;
            EXPECT_NE(result.err.find("not.json: " + t.said), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("save file"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), save_);
    EXPECT_FALSE(fs::exists(dir() / "SAVEGAME.DBS.BAK"));
}

TEST_F(JsonReaders, NestingBeyondTheBoundIsRefusedWithTheFileInEveryReader) {
    const std::size_t bound = kMaxJsonDepth;
    // The export's object, its list of characters and the character hold the
    // value: three levels above it.
    const struct {
        std::size_t depth;  // of the value put in for strength
        bool refused_for_depth;
    } depths[] = {{bound - 3, false}, {bound - 2, true}, {100000, true}};
    for (const auto& d : depths) {
        put("deep.json",
            with_value("strength", std::string(d.depth, '[') + std::string(d.depth, ']')));
        for (const Reader& r : readers("deep.json")) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(d.depth));
            const RunResult result = run(r.args);
            EXPECT_EQ(result.status, r.refused) << result.err;
            const std::string deep =
                "deep.json: nests arrays and objects more than " + std::to_string(bound) + " deep";
            if (d.refused_for_depth) {
                EXPECT_NE(result.err.find(deep), std::string::npos) << result.err;
            } else {
                EXPECT_NE(result.err.find("deep.json: strength: must be a number"),
                          std::string::npos)
                    << result.err;
            }
        }
    }
    EXPECT_EQ(read_bytes(dir() / "SAVEGAME.DBS"), save_);
}

TEST_F(JsonReaders, ANumberIsWholeByItsSpelling) {
    const struct {
        const char* spelling;
        int value;  // -1: refused as not a whole number
    } numbers[] = {
        {"1e-400", -1}, {"-1e-400", -1}, {"18.5", -1},   {"1.00000000000000000001", -1},
        {"1e1", 10},    {"18.0", 18},    {"-0", 0},      {"0.0e-5", 0},
        {"1.5e1", 15},  {"180e-1", 18},  {"0.18e2", 18}, {"18", 18},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.spelling);
        put("n.json", with_value("strength", n.spelling));
        const RunResult show = run({"--show", "--json", "n.json"});
        const RunResult import = run({"--import", "SAVEGAME.DBS", "2", "n.json"});
        if (n.value < 0) {
            for (const RunResult& r : {show, import}) {
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find("n.json: strength: must be a whole number"), std::string::npos)
                    << r.err;
            }
            const RunResult check = run({"--check", "n.json"});
            EXPECT_EQ(check.status, 2);
            EXPECT_NE(check.err.find("strength: must be a whole number"), std::string::npos);
            continue;
        }
        ASSERT_EQ(show.status, 0) << show.err;
        EXPECT_EQ(Json::parse(show.out)["characters"][0]["strength"], n.value);
        EXPECT_EQ(import.status, 0) << import.err;
        const RunResult back = run({"--show", "--json", "SAVEGAME.DBS", "2"});
        EXPECT_EQ(Json::parse(back.out)["characters"][0]["strength"], n.value);
    }
    // Outside the field's range whichever way it is spelt.
    for (const char* spelling : {"2.56e2", "1e400", "-1e400", "256.0"}) {
        put("n.json", with_value("strength", spelling));
        const RunResult r = run({"--show", "n.json"});
        EXPECT_EQ(r.status, 1) << spelling;
        EXPECT_NE(r.err.find("strength: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("out of the field's range 0..255"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vd::test_support
