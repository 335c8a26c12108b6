// gen_bindings: writes what the page takes from the program's C++ side.
//
//   gen_bindings bindings <file.ts>   the typed command and event bindings (app/ui/src/bindings.ts)
//   gen_bindings schema <file.ts>     the page's model schema (app/ui/src/deviceSchema.ts), from
//                                     the models' settings rows
//   gen_bindings models <file.ts>     the page's model module (app/ui/src/deviceModels.ts), from
//                                     the model list
//   gen_bindings fixtures <dir>       one JSON payload per device message variant, plus each
//                                     model's DeviceSettings and DevicePort, from the real writers
//
// A file is rewritten only when its content changed; in fixtures mode, other .json files in the
// folder are removed so that a dropped variant does not linger.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/registry.hpp"
#include "fixtures.hpp"
#include "model_module.hpp"
#include "models/model_list.hpp"
#include "schema.hpp"
#include "typescript.hpp"

namespace fs = std::filesystem;

namespace {

bool write_if_changed(const fs::path& path, const std::string& content) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == content) {
                return true;
            }
        }
    }
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        fmt::print(stderr, "gen_bindings: cannot write {}\n", path.string());
        return false;
    }
    return true;
}

int write_bindings(const fs::path& out) {
    const app_lib::commands::CommandRegistry registry(app_lib::commands::command_table());
    const auto text = gen_bindings::render_bindings(registry);
    if (!text) {
        fmt::print(stderr, "gen_bindings: {}\n", text.error());
        return 1;
    }
    return write_if_changed(out, *text) ? 0 : 1;
}

int write_schema(const fs::path& out) {
    const auto models = gen_bindings::device_schema();
    if (!models) {
        fmt::print(stderr, "gen_bindings: {}\n", models.error());
        return 1;
    }
    return write_if_changed(out, gen_bindings::render_schema(*models)) ? 0 : 1;
}

int write_models(const fs::path& out) {
    const auto models = gen_bindings::model_entries<qorv_hardware::devices::Models>();
    if (!models) {
        fmt::print(stderr, "gen_bindings: {}\n", models.error());
        return 1;
    }
    return write_if_changed(out, gen_bindings::render_model_module(*models)) ? 0 : 1;
}

int write_fixtures(const fs::path& dir) {
    const auto files = gen_bindings::fixture_files();
    std::set<std::string> names;
    for (const auto& file : files) {
        if (!names.insert(file.name).second) {
            fmt::print(stderr, "gen_bindings: two fixtures are named {}\n", file.name);
            return 1;
        }
        if (!write_if_changed(dir / file.name, file.content)) {
            return 1;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".json" && !names.contains(name)) {
            fs::remove(entry.path(), ec);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode == "bindings") {
        return write_bindings(argv[2]);
    }
    if (mode == "schema") {
        return write_schema(argv[2]);
    }
    if (mode == "models") {
        return write_models(argv[2]);
    }
    if (mode == "fixtures") {
        return write_fixtures(argv[2]);
    }
    fmt::print(stderr, "usage: gen_bindings bindings|schema|models <file.ts> | gen_bindings fixtures <dir>\n");
    return 2;
}
