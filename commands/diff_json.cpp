#include "commands/diff_json.h"

#include "model/printable_text.h"

namespace vd {

Json change_json(const FieldChange& c) {
    Json j = Json::object();
    j["key"] = c.key();
    if (c.is_text) {
        j["old"] = printable(c.before_text);
        j["new"] = printable(c.after_text);
    } else {
        j["old"] = c.before;
        j["new"] = c.after;
    }
    j["says"] = c.line();
    return j;
}

void put_changes(Json* json, const FileDiff& diff) {
    Json& j = *json;
    Json characters = Json::array();
    for (const CharacterChanges& c : diff.characters) {
        Json one = Json::object();
        one["slot"] = c.slot >= 0 ? Json(c.slot + 1) : Json(nullptr);
        one["name"] = c.name;
        Json changes = Json::array();
        for (const FieldChange& f : c.changes) changes.push_back(change_json(f));
        one["changes"] = std::move(changes);
        characters.push_back(std::move(one));
    }
    j["characters"] = std::move(characters);
    Json position = Json::array();
    for (const FieldChange& f : diff.position) position.push_back(change_json(f));
    j["position"] = std::move(position);
    j["unnamed_bytes"] = diff.unnamed_bytes;
}

Json diff_json(const FileDiff& diff, const InspectedFile& a, const InspectedFile& b) {
    Json j = Json::object();
    j["format"] = kJsonFormat;
    j["old"] = printable(a.path);
    j["new"] = printable(b.path);
    j["identical"] = diff.identical;
    put_changes(&j, diff);
    j["length"] = Json::object({{"old", a.bytes.size()}, {"new", b.bytes.size()}});
    return j;
}

}  // namespace vd
