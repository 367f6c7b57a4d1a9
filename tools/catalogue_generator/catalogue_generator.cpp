// Build-time tool: reads the 571 item records of a scenario database and
// writes the C++ source of the item catalogue.
//
//   catalogue_generator SCENARIO.DBS item_catalogue_rows.cpp
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/scenario_file.h"
#include "tools/catalogue_generator/catalogue_layout.h"

namespace {

// A string literal that reads back as exactly these bytes.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte >= 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int fail(const std::string& message) {
    std::fprintf(stderr, "catalogue_generator: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalogue_generator SCENARIO-DATABASE OUTPUT.cpp\n");
        return 2;
    }
    const std::string database = argv[1];
    const std::filesystem::path output = argv[2];

    std::FILE* in = std::fopen(database.c_str(), "rb");
    if (!in) return fail("cannot open the scenario database " + database);
    std::string rows;
    for (int n = 0; n < vd::kItemCount; ++n) {
        vd::ScenarioItemRecord record{};
        if (!vd::read_item_record(in, n, record)) {
            std::fclose(in);
            return fail(database + " holds no whole record for item " + std::to_string(n) +
                        " (a scenario database has at least " + std::to_string(vd::kItemAreaEnd) +
                        " bytes)");
        }
        const vd::CatalogueRow row = vd::catalogue_row_for(n, record);
        if (row.cut) {
            std::fprintf(stderr,
                         "catalogue_generator: warning: row of item %d cut to %zu characters\n", n,
                         vd::kCatalogueRowMax);
        }
        char number[16];
        std::snprintf(number, sizeof number, "    /* %3d */ ", n);
        rows += number + literal(row.text) + ",\n";
    }
    std::fclose(in);

    // Written beside the target and renamed, so a failed run never leaves a half file
    // that the build would take as up to date.
    const std::filesystem::path temporary = output.string() + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return fail("cannot create " + temporary.string());
    const std::string text =
        "// Generated at build time by catalogue_generator from the scenario database\n"
        "// chosen when the build was configured. Do not edit.\n"
        "#include \"model/item_catalogue.h\"\n\n"
        "namespace vd {\n\n"
        "const ItemCatalogue item_catalogue = {\n" +
        rows + "};\n\n}  // namespace vd\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::filesystem::remove(temporary);
        return fail("cannot write " + temporary.string());
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) return fail("cannot replace " + output.string() + ": " + error.message());
    return 0;
}
