/*
 * Turns the JSON text of a scene, or of a single object, into trees of SceneObjects that are not
 * live yet. Read parses the text through DocumentReader, which follows the nesting so that an
 * error can name its place, and BuildObject then walks the parsed document recursively. One
 * ReadContext is shared by the whole walk and holds the object path, component and field that
 * messages report, so it has to be kept in step with the walk. Deferred steps run after all
 * objects are built. A read error discards everything built so far and returns only a message;
 * otherwise the caller passes the roots to MakeLive or Discard.
 */
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Layers.h"
#include "platform/core/Content.h"

namespace engine {

namespace {

// A key that BuildObject learns to read must be added here and to its "unknown key" message, or
// files using it are refused.
const char* const kObjectKeys[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                   "scale", "components", "children", "template", "drawnOnly"};

// Objects inside objects are read by recursion, so the file's nesting is capped well below
// what the stack allows and far above what content needs (the deepest shipped file has 12).
constexpr size_t kMaxNesting = 256;

// Bytes that are not UTF-8 (a broken file echoed in a message) written as \xFF, so the
// message itself stays valid text for every log and JSON writer.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's top bits: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. Anything else, such as a stray continuation byte, gives
        // 0 and is escaped.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The sequence must fit in what is left of the text. Lead bytes C0 and C1 could only
        // encode ASCII the long way, and those above F4 lie past U+10FFFF.
        bool ok = n > 0 && i + n <= text.size() && !(n == 2 && c < 0xC2) && !(n == 4 && c > 0xF4);
        for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok && n == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);  // overlong, surrogates
        }
        if (ok && n == 4) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            // F0 followed by less than 90 is an overlong form, and F4 followed by 90 or more is
            // past U+10FFFF.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            // Only the bad lead byte is consumed, so text after it survives: the bytes E9 41 come
            // out as \xE9 followed by A.
            ++i;
        }
    }
    return out;
}

// Builds the document as the JSON library's own parser does, and keeps track of where it
// is, so that a number beyond range or nesting past the cap is refused with its place.
class DocumentReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The document and the text are referred to, not copied, so both must outlive the reader. The
    // false keeps the DOM builder from throwing on parse errors; they arrive in parse_error
    // instead.
    DocumentReader(Json& root, std::string_view file, std::string_view text) : dom_(root, false), file_(file), text_(text) {}

    // Each value goes to the DOM builder first and is then counted by Scalar, so while a value is
    // being read the path still points at it.
    bool null() { return Scalar(dom_.null()); }
    bool boolean(bool v) { return Scalar(dom_.boolean(v)); }
    bool number_integer(number_integer_t v) { return Scalar(dom_.number_integer(v)); }
    bool number_unsigned(number_unsigned_t v) { return Scalar(dom_.number_unsigned(v)); }
    bool number_float(number_float_t v, const string_t& s) { return Scalar(dom_.number_float(v, s)); }
    bool string(string_t& v) { return Scalar(dom_.string(v)); }
    bool binary(binary_t& v) { return Scalar(dom_.binary(v)); }
    // Open comes first: if it refuses the level, the builder never sees it, and the false result
    // stops the parse.
    bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
    bool key(string_t& k) {
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() { return Close() && dom_.end_object(); }
    bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
    bool end_array() { return Close() && dom_.end_array(); }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        // The position is where the parser stopped, just after the number, so the token's length
        // is taken off to point at its start: 12 with "1e400" gives offset 7. The min keeps the
        // unsigned subtraction from wrapping below 0.
        if (e.id == 406) {
            // The parser refuses a number that no double holds (1e400).
            error_ = file_ + ": " + Place(position - std::min(position, token.size())) + ": the number " + Printable(token) +
                     " is beyond the range of any number";
        } else {
            error_ = file_ + ": not valid JSON: " + Printable(e.what());
            if (!frames_.empty()) error_ += " (at " + Path() + ")";
        }
        return false;
    }

    const std::string& error() const { return error_; }

private:
    struct Frame {
        bool array = false;
        size_t next = 0;  // index of the array element being read
        std::string key;  // the object key being read
    };

    bool Scalar(bool ok) {
        Advance();
        return ok;
    }
    // Called once per finished value. In an array the next index is now being read; in an object
    // the key already names the place. After the 1 in [1, {"a": the index is 1, so the path reads
    // [1].a.
    void Advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
    }
    bool Open(bool array) {
        // With 256 levels open, the next one is refused before it is pushed.
        if (frames_.size() >= kMaxNesting) {
            error_ = file_ + ": at " + Path() + ": nested more than " + std::to_string(kMaxNesting) + " levels deep";
            return false;
        }
        frames_.push_back({array, 0, {}});
        return true;
    }
    // The container leaves the stack before Advance, so that it is counted as one element of the
    // array around it and not of itself.
    bool Close() {
        frames_.pop_back();
        Advance();
        return true;
    }
    std::string Path() const {
        // A path hundreds of levels long reads as its start, the gap and its end.
        const size_t head = 6, tail = 4;
        std::string path;
        for (size_t i = 0; i < frames_.size(); ++i) {
            // Shortens only paths of more than 12 levels, so the gap stands for at least 3. With
            // 20 levels, 0 to 5 are written, then "(10 levels)", and i becomes 15 so that the
            // loop's own step goes on at 16 and writes the last 4.
            if (frames_.size() > head + tail + 2 && i == head) {
                path += "...(" + std::to_string(frames_.size() - head - tail) + " levels)...";
                i = frames_.size() - tail - 1;
                continue;
            }
            const Frame& f = frames_[i];
            if (f.array) path += "[" + std::to_string(f.next) + "]";
            else path += (path.empty() ? "" : ".") + Printable(f.key);
        }
        return path.empty() ? "the top" : path;
    }
    // Lines and columns count from 1, and a column counts bytes, so a character of several bytes
    // moves it by more than one.
    std::string Place(size_t position) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < position && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ", " + Path();
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::string file_;
    std::string_view text_;
    std::vector<Frame> frames_;
    std::string error_;
};

}  // namespace

SceneObject* SceneLoader::BuildObject(const Json& j, Transform* parent, const std::string& parentPath, ReadContext& ctx,
                                     std::vector<SceneObject*>& roots) {
    if (!j.is_object()) ctx.Fail("expected an object, got " + reflect_detail::TypeName(j));
    // An object that is only ever seen (a rider's figure, posed for the eye alone) is left
    // out, with all below it, where nothing shows the scene: a headless race of a hundred
    // racers would otherwise carry thousands of objects nobody draws.
    if (j.contains("drawnOnly")) {
        if (!j["drawnOnly"].is_boolean()) {
            ctx.field = "drawnOnly";
            ctx.Fail("\"drawnOnly\" is true or false");
        }
        // Only an object with a parent can be left out; a root is built even when nothing is
        // shown, so a single-object file still gives its object. The return comes before the key
        // checks, so nothing else in a skipped entry is examined.
        if (parent && j["drawnOnly"].get<bool>() && !Display::shown()) return nullptr;
    }
    std::string name = "SceneObject";
    SceneObject* placed = nullptr;
    if (j.contains("template")) {
        // A template placed in the file: its whole hierarchy, then this entry's changes.
        const Json* given = j.contains("name") && j["name"].is_string() ? &j["name"] : nullptr;
        const std::string label = given ? given->get<std::string>() : "SceneObject";
        ctx.objectPath = parentPath.empty() ? label : parentPath + "/" + label;
        ctx.component.clear();
        ctx.field = "template";
        if (!j["template"].is_string()) ctx.Fail("\"template\" names a resource");
        const std::string res = j["template"].get<std::string>();
        Content::TemplateLoad t = Content::ReadTemplate(res);
        if (!t.object) ctx.Fail("template \"" + res + "\" cannot be placed: " + t.error);
        ctx.field.clear();
        placed = CopyForScene(*t.object);
        // The copy keeps the template's name unless the entry gives one of its own.
        name = placed->name;
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) ctx.Fail("object name must be a string");
        name = j["name"].get<std::string>();
    }
    SceneObject* g = placed ? placed : new SceneObject(name);
    g->name = name;
    // Hang it in place first so that a failure below discards it with the rest.
    if (parent) {
        // The link is made from both sides by hand: the child's parent_ and the parent's children_
        // have to agree.
        g->transform().parent_ = parent;
        parent->children_.push_back(&g->transform());
    } else {
        roots.push_back(g);
    }
    // From here on messages use the final name, as in "Car/Wheel" for a Wheel under Car.
    ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.component.clear();
    ctx.field.clear();
    // A misspelt key stops the load with its name instead of being silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kObjectKeys) known = known || it.key() == k;
        if (!known) {
            ctx.field = it.key();
            ctx.Fail("unknown key (an object has name, tag, layer, active, position, rotation, scale, components, children, template, drawnOnly)");
        }
    }
    if (j.contains("tag")) {
        ctx.field = "tag";
        ReadValue(g->tag, j["tag"], ctx);
    }
    if (j.contains("layer")) {
        ctx.field = "layer";
        const Json& l = j["layer"];
        // -1 stands for a value of the wrong kind and is refused below. The range is tested as
        // long long before narrowing: 4294967299 squeezed into an int would otherwise pass as
        // layer 3.
        int layer = -1;
        if (l.is_string()) layer = Layers::Index(l.get<std::string>());
        else if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < 32) layer = l.get<int>();
        if (layer < 0 || layer >= 32) ctx.Fail("unknown layer " + l.dump());
        g->SetLayer(layer);
    }
    if (j.contains("active")) {
        ctx.field = "active";
        bool active = true;
        ReadValue(active, j["active"], ctx);
        g->SetActiveFlag(active);  // not live yet: only the flag changes
    }
    // Keys that are absent leave the transform alone, so a placed template keeps its own position,
    // rotation or scale.
    Transform& t = g->transform();
    if (j.contains("position")) {
        ctx.field = "position";
        ReadValue(t.localPosition_, j["position"], ctx);
    }
    if (j.contains("rotation")) {
        ctx.field = "rotation";
        ReadValue(t.localRotation_, j["rotation"], ctx);
    }
    if (j.contains("scale")) {
        ctx.field = "scale";
        ReadValue(t.localScale_, j["scale"], ctx);
    }
    ctx.field.clear();
    // A copy, because building the children overwrites ctx.objectPath with their paths.
    const std::string path = ctx.objectPath;
    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) {
            ctx.field = "components";
            ctx.Fail("expected an array of components");
        }
        // Components already matched to an entry, so that no two entries change the same one. If
        // the template has two of a type and the file lists three, the first two entries change
        // those in order and the third adds a new one.
        std::vector<Component*> claimed;
        for (size_t i = 0; i < comps.size(); ++i) {
            const Json& cj = comps[i];
            ctx.objectPath = path;
            ctx.component.clear();
            // Until the type is known, the entry's index is the only way to name it in a message.
            ctx.field = "components[" + std::to_string(i) + "]";
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.Fail("a component needs a \"type\" name");
            const std::string typeName = cj["type"].get<std::string>();
            const ComponentType* type = ComponentTypes::Find(typeName);
            if (!type) ctx.Fail("unknown component \"" + typeName + "\"");
            ctx.component = typeName;
            ctx.field.clear();
            // On a placed template, an entry of a type it already has changes that one.
            Component* c = nullptr;
            if (placed) {
                for (auto& existing : g->components())
                    if (existing->type() == type && std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end()) {
                        c = existing.get();
                        break;
                    }
            }
            if (!c) c = g->Add(*type);
            claimed.push_back(c);
            if (cj.contains("enabled")) {
                ctx.field = "enabled";
                bool on = true;
                ReadValue(on, cj["enabled"], ctx);
                c->SetEnabled(on);  // not live: only the flag
                ctx.field.clear();
            }
            type->read(*c, cj, ctx);
        }
    }
    ctx.component.clear();
    ctx.field.clear();
    if (j.contains("children")) {
        const Json& kids = j["children"];
        if (!kids.is_array()) {
            ctx.field = "children";
            ctx.Fail("expected an array of objects");
        }
        // Children are always added as new objects: on a placed template they come after its own
        // children and are never matched to them by name. A null result for a child that was left
        // out needs no handling, as nothing was attached.
        for (const Json& k : kids) BuildObject(k, &t, path, ctx, roots);
    }
    ctx.objectPath = path;
    return g;
}

// With single the text is one object; otherwise it is a scene with an "objects" array. The result
// holds either the built roots, which the caller must then make live or discard, or an error and
// no roots.
SceneLoader::Result SceneLoader::Read(std::string_view file, std::string_view text, bool single) {
    Result result;
    Json doc;
    DocumentReader reader(doc, file, text);
    // A refusal by the reader carries its own message; the general one covers a parse that stopped
    // without leaving any.
    if (!Json::sax_parse(text.begin(), text.end(), &reader) || !reader.error().empty()) {
        result.error = reader.error().empty() ? std::string(file) + ": not valid JSON" : reader.error();
        return result;
    }
    ReadContext ctx;
    ctx.file = std::string(file);
    std::vector<SceneObject*>& roots = result.roots;
    // "." is the first root and "./x" is searched below it. Other paths start with a root's name:
    // "Car/Wheel" looks for Wheel under a root called Car. The roots are captured by reference, so
    // those added later are found too.
    ctx.findObject = [&roots](std::string_view path) -> SceneObject* {
        if (path == "." && !roots.empty()) return roots.front();
        if (path.rfind("./", 0) == 0 && !roots.empty()) {
            Transform* t = roots.front()->transform().Find(path.substr(2));
            return t ? &t->sceneObject() : nullptr;
        }
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name != rootName) continue;
            if (slash == std::string_view::npos) return r;
            // Roots may share a name, so when this one lacks the rest of the path the search goes
            // on to the next.
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
        }
        return nullptr;
    };
    try {
        if (single) {
            BuildObject(doc, nullptr, "", ctx, roots);
        } else {
            if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
                ctx.Fail("a scene file is {\"objects\": [...]}");
            // "name" is accepted but not used here; any other key beside "objects" is an error.
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects" && it.key() != "name") {
                    ctx.field = it.key();
                    ctx.Fail("unknown key in a scene file");
                }
            for (const Json& o : doc["objects"]) BuildObject(o, nullptr, "", ctx, roots);
        }
        // Run only now, so that a step can find an object that stands later in the file than the
        // one that asked for it.
        for (size_t i = 0; i < ctx.deferred.size(); ++i) ctx.deferred[i]();
    } catch (const ReadError& e) {
        // The object that was being built is freed as well, since BuildObject attaches it before
        // reading its fields. The list is then cleared so that the caller gets no pointers to
        // deleted objects.
        Discard(roots);
        roots.clear();
        result.error = e.what();
    } catch (const Json::exception& e) {
        // A check the reader missed: still one error, never an escape.
        Discard(roots);
        roots.clear();
        result.error = ctx.Where() + ": " + Printable(e.what());
    }
    return result;
}

// The path is what gets opened; displayName is what messages show.
SceneLoader::Result SceneLoader::ReadFile(const std::string& path, std::string_view displayName, bool single) {
    std::error_code ec;
    // Checked first because on some systems a folder opens like a file and fails only when read.
    // With the error code this does not throw, and a missing path falls through to "cannot be
    // read".
    if (std::filesystem::is_directory(path, ec)) {
        Result r;
        r.error = std::string(displayName) + ": is a folder, not a file";
        return r;
    }
    // Binary mode keeps line ends as they are in the file, so the offsets used for error places
    // match its bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result r;
        r.error = std::string(displayName) + ": cannot be read";
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Read only views this temporary string, which lives until the call has returned.
    return Read(displayName, ss.str(), single);
}

// Hands over the roots in file order. Meant for the roots of a Result without an error.
void SceneLoader::MakeLive(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) internal::Core::AddLive(r);
}

// Takes roots only, as children are not in the list but hang from their parents. The pointers in
// the caller's list are dead afterwards, which is why Read clears it.
void SceneLoader::Discard(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) delete r;
}

}  // namespace engine
