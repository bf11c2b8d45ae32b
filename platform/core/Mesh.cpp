#include "platform/core/Mesh.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Content.h"
#include "platform/core/World.h"

namespace engine {

bool Bounds::Contains(const Vector3& p) const {
    Vector3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

void Bounds::Encapsulate(const Vector3& p) {
    Vector3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3(0));
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Clockwise seen from the front, as the renderer culls.
        Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = Normalized(n);
}

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    Vector3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

std::shared_ptr<Mesh> Mesh::Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Vector3 h = size * 0.5f;
    // Six faces of four vertices, so each face keeps its own normal.
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& f : n) {
        Vector3 u = std::abs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 v = glm::cross(f, u);
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        for (auto [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
            m->vertices.push_back((f + u * a + v * b) * h);
            m->normals.push_back(f);
            m->uv.push_back({(a + 1) * 0.5f, (b + 1) * 0.5f});
        }
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) m->triangles.push_back(base + i);
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float depth) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    float x = width * 0.5f, z = depth * 0.5f;
    m->vertices = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
    m->normals.assign(4, Vector3(0, 1, 0));
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

namespace {

// A mesh file read as it is parsed: the numbers of "vertices", "normals" and "uv" (those
// directly in each list; anything else there is passed over) and the indices of
// "triangles" (each must be a whole number of zero or more). Other keys are passed over;
// a key given twice counts with its last value, as in any reading of the file.
struct MeshFileReader : nlohmann::json_sax<nlohmann::json> {
    enum List { kVertices, kNormals, kUv, kTriangles, kOther };
    std::vector<float> floats[3];
    std::vector<uint32_t> triangles;
    bool topIsObject = false;
    bool trianglesArray = false;  // "triangles" is there and is a list
    bool trianglesBad = false;    // an entry of it is no whole number, or too big for an index

    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(); }
    bool number_integer(number_integer_t v) override {
        if (InList(kTriangles)) trianglesBad = true;  // below zero
        else if (InFloats()) floats[list_].push_back(static_cast<float>(v));
        return true;
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (InList(kTriangles)) {
            if (v > UINT32_MAX) trianglesBad = true;
            else triangles.push_back(static_cast<uint32_t>(v));
        } else if (InFloats()) {
            floats[list_].push_back(static_cast<float>(v));
        }
        return true;
    }
    bool number_float(number_float_t v, const string_t&) override {
        if (InList(kTriangles)) trianglesBad = true;
        else if (InFloats()) floats[list_].push_back(static_cast<float>(v));
        return true;
    }
    bool string(string_t&) override { return Scalar(); }
    bool binary(binary_t&) override { return Scalar(); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) topIsObject = true;
        if (InList(kTriangles)) trianglesBad = true;  // an object inside the list
        Open(false);
        return true;
    }
    bool key(string_t& k) override {
        if (depth_ != 1) return true;
        // A new value for the key: what an earlier one gave no longer counts.
        list_ = k == "vertices" ? kVertices : k == "normals" ? kNormals : k == "uv" ? kUv : k == "triangles" ? kTriangles : kOther;
        if (list_ < kTriangles) floats[list_].clear();
        if (list_ == kTriangles) {
            triangles.clear();
            trianglesArray = false;
            trianglesBad = false;
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1 && list_ == kTriangles) trianglesArray = true;
        else if (InList(kTriangles)) trianglesBad = true;  // a list inside the list
        Open(true);
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Inside the list of that key, directly (depth 1 is the file's object, 2 a list in it).
    bool InList(List l) const { return depth_ == 2 && list_ == l && listOpen_; }
    bool InFloats() const { return depth_ == 2 && list_ < kTriangles && listOpen_; }
    bool Scalar() {
        if (InList(kTriangles)) trianglesBad = true;
        return true;
    }
    void Open(bool list) {
        ++depth_;
        // The value of a key in the file's object: its list, or something that is none.
        if (depth_ == 2) listOpen_ = list;
    }

    int depth_ = 0;
    List list_ = kOther;
    bool listOpen_ = false;  // the key's value is a list
};

// A number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonNumber(std::string_view t) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// The layout every mesh file of ours has: one object of number lists under the four keys,
// read in one pass with the standard number conversions, each number becoming what the
// general reader above makes of it. False at anything else (another key, a value that is no
// list of numbers, broken text): the general reader then reads the file and judges it.
bool ReadPlainMeshFile(std::string_view text, MeshFileReader& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    auto space = [&] {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    };
    auto take = [&](char c) {
        space();
        if (p == end || *p != c) return false;
        ++p;
        return true;
    };
    if (!take('{')) return false;
    out.topIsObject = true;
    space();
    if (p < end && *p == '}') return false;  // no lists at all: let the general reader say so
    for (;;) {
        if (!take('"')) return false;
        const char* keyStart = p;
        while (p < end && *p != '"' && *p != '\\') ++p;
        if (p == end || *p != '"') return false;
        const std::string_view key(keyStart, static_cast<size_t>(p - keyStart));
        ++p;
        const MeshFileReader::List list = key == "vertices" ? MeshFileReader::kVertices
                                          : key == "normals" ? MeshFileReader::kNormals
                                          : key == "uv"      ? MeshFileReader::kUv
                                          : key == "triangles" ? MeshFileReader::kTriangles
                                                               : MeshFileReader::kOther;
        if (list == MeshFileReader::kOther || !take(':') || !take('[')) return false;
        std::vector<float>* floats = list == MeshFileReader::kTriangles ? nullptr : &out.floats[list];
        if (floats) floats->clear();
        else {
            out.triangles.clear();
            out.trianglesArray = true;
            out.trianglesBad = false;
        }
        space();
        if (p < end && *p == ']') {
            ++p;
        } else {
            for (;;) {
                space();
                // The usual number, a short decimal such as -12.0 or 1.989, is read here at
                // once: its digits make a whole number below 2^53 and its point a power of
                // ten both held exactly, so the one rounded division gives the same double
                // as the standard conversion. Anything else is read the long way below.
                {
                    const char* q = p;
                    const bool minus = q < end && *q == '-';
                    if (minus) ++q;
                    const char* digitsStart = q;
                    uint64_t whole = 0;
                    while (q < end && *q >= '0' && *q <= '9') whole = whole * 10 + static_cast<uint64_t>(*q++ - '0');
                    int intDigits = static_cast<int>(q - digitsStart), fracDigits = 0;
                    bool decimal = false;
                    if (q < end && *q == '.') {
                        decimal = true;
                        const char* fracStart = ++q;
                        while (q < end && *q >= '0' && *q <= '9') whole = whole * 10 + static_cast<uint64_t>(*q++ - '0');
                        fracDigits = static_cast<int>(q - fracStart);
                    }
                    const bool usual = intDigits > 0 && (intDigits == 1 || *digitsStart != '0') &&
                                       (!decimal || fracDigits > 0) && intDigits + fracDigits <= 15 &&
                                       (q == end || *q == ',' || *q == ']' || *q == ' ' || *q == '\n' ||
                                        *q == '\r' || *q == '\t');
                    if (usual) {
                        static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                        float v = 0;
                        if (!floats) {
                            // A triangle corner: a whole number of zero or more that fits.
                            if (minus || decimal || whole > UINT32_MAX) out.trianglesBad = true;
                            else out.triangles.push_back(static_cast<uint32_t>(whole));
                        } else if (decimal) {
                            const double d = static_cast<double>(whole) / kTens[fracDigits];
                            v = static_cast<float>(minus ? -d : d);
                        } else {
                            // A whole number, as the general reader takes one: "-0" is zero.
                            v = minus ? static_cast<float>(-static_cast<int64_t>(whole)) : static_cast<float>(whole);
                        }
                        if (floats) floats->push_back(v);
                        p = q;
                        space();
                        if (p < end && *p == ',') {
                            ++p;
                            continue;
                        }
                        if (p < end && *p == ']') {
                            ++p;
                            break;
                        }
                        return false;
                    }
                }
                const char* numberStart = p;
                bool integral = true, negative = p < end && *p == '-';
                while (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.' || *p == 'e' ||
                                   *p == 'E')) {
                    if (*p == '.' || *p == 'e' || *p == 'E') integral = false;
                    ++p;
                }
                if (p == numberStart || !JsonNumber(std::string_view(numberStart, static_cast<size_t>(p - numberStart))))
                    return false;
                // Converted as the general reader takes it: a whole number as one, anything
                // else as a double; only a whole number that fits is a triangle corner.
                auto number = [&](auto v) {
                    const auto r = std::from_chars(numberStart, p, v);
                    if (r.ec != std::errc() || r.ptr != p) return false;
                    if (floats) {
                        floats->push_back(static_cast<float>(v));
                    } else if constexpr (std::is_same_v<decltype(v), uint64_t>) {
                        if (v > UINT32_MAX) out.trianglesBad = true;
                        else out.triangles.push_back(static_cast<uint32_t>(v));
                    } else {
                        out.trianglesBad = true;
                    }
                    return true;
                };
                const bool read = !integral ? number(0.0) : negative ? number(int64_t{0}) : number(uint64_t{0});
                if (!read) return false;
                space();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == ']') {
                    ++p;
                    break;
                }
                return false;
            }
        }
        space();
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        if (p < end && *p == '}') {
            ++p;
            break;
        }
        return false;
    }
    space();
    return p == end;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Load(std::string_view resourceName) {
    // One copy per name: every renderer and collider of the track shares it.
    auto& cache = World::Current().Part<std::map<std::string, std::weak_ptr<Mesh>, std::less<>>, struct MeshCache>();
    if (auto it = cache.find(resourceName); it != cache.end())
        if (auto m = it->second.lock()) return m;
    if (resourceName == "Box") return Box({1, 1, 1});
    if (resourceName == "Quad") return Quad(1, 1);
    std::ifstream in(Content::FilePath(resourceName, ".mesh.json"), std::ios::binary);
    if (!in || resourceName.find("..") != std::string_view::npos) {
        Log::Warning("Mesh '" + std::string(resourceName) + "' was not found in the resources folder.");
        return nullptr;
    }
    // Read straight from the file's text into the mesh's lists: a track's barrier file holds
    // a hundred thousand numbers, which as a document in memory would take several times the
    // file's size while the track loads.
    // The whole file in one read (a track's files are megabytes: taken a character at a
    // time through the stream they cost as much as parsing them).
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    }
    MeshFileReader reader;
    bool parsed = ReadPlainMeshFile(text, reader);
    if (!parsed) {
        reader = MeshFileReader{};
        parsed = nlohmann::json::sax_parse(text, &reader);
    }
    std::string().swap(text);  // the text is no longer needed while the mesh is built
    auto m = std::make_shared<Mesh>();
    m->name = std::string(resourceName);
    std::vector<float>& vs = reader.floats[MeshFileReader::kVertices];
    std::vector<float>& ns = reader.floats[MeshFileReader::kNormals];
    std::vector<float>& us = reader.floats[MeshFileReader::kUv];
    bool ok = parsed && reader.topIsObject && vs.size() % 3 == 0 && reader.trianglesArray && !reader.trianglesBad;
    if (ok) {
        m->vertices.reserve(vs.size() / 3);
        // Each list let go of once copied: a track's barrier is megabytes of them.
        for (size_t i = 0; i + 2 < vs.size(); i += 3) m->vertices.push_back({vs[i], vs[i + 1], vs[i + 2]});
        std::vector<float>().swap(vs);
        m->normals.reserve(ns.size() / 3);
        for (size_t i = 0; i + 2 < ns.size(); i += 3) m->normals.push_back({ns[i], ns[i + 1], ns[i + 2]});
        std::vector<float>().swap(ns);
        m->uv.reserve(us.size() / 2);
        for (size_t i = 0; i + 1 < us.size(); i += 2) m->uv.push_back({us[i], us[i + 1]});
        std::vector<float>().swap(us);
        for (uint32_t t : reader.triangles) {
            if (t >= m->vertices.size()) {
                ok = false;
                break;
            }
        }
        if (ok) m->triangles = std::move(reader.triangles);
        ok = ok && m->triangles.size() % 3 == 0;
    }
    if (!ok) {
        Log::Error("Mesh '" + std::string(resourceName) + "' is broken (needs vertices and in-range triangles).");
        return nullptr;
    }
    if (m->normals.size() != m->vertices.size()) m->RecalculateNormals();
    cache[std::string(resourceName)] = m;
    return m;
}

bool Mesh::Save(const std::string& path) const {
    nlohmann::json j;
    std::vector<float> vs, ns, us;
    for (auto& v : vertices) vs.insert(vs.end(), {v.x, v.y, v.z});
    for (auto& n : normals) ns.insert(ns.end(), {n.x, n.y, n.z});
    for (auto& u : uv) us.insert(us.end(), {u.x, u.y});
    j["vertices"] = vs;
    j["normals"] = ns;
    j["uv"] = us;
    j["triangles"] = triangles;
    std::ofstream out(path, std::ios::binary);
    out << j.dump();
    return bool(out);
}

// Mesh fields in scene files name a mesh resource.
[[maybe_unused]] static const bool kMeshLoader = [] {
    AssetLoaders::Register<Mesh>([](std::string_view name) { return Mesh::Load(name); });
    return true;
}();

}  // namespace engine
