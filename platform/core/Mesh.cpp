#include "platform/core/Mesh.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Content.h"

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

std::shared_ptr<Mesh> Mesh::Load(std::string_view resourceName) {
    // One copy per name: every renderer and collider of the track shares it.
    static std::map<std::string, std::weak_ptr<Mesh>, std::less<>> cache;
    if (auto it = cache.find(resourceName); it != cache.end())
        if (auto m = it->second.lock()) return m;
    if (resourceName == "Box") return Box({1, 1, 1});
    if (resourceName == "Quad") return Quad(1, 1);
    std::ifstream in(Content::FilePath(resourceName, ".mesh.json"), std::ios::binary);
    if (!in || resourceName.find("..") != std::string_view::npos) {
        Log::Warning("Mesh '" + std::string(resourceName) + "' was not found in the resources folder.");
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    auto m = std::make_shared<Mesh>();
    m->name = std::string(resourceName);
    auto floats = [&](const char* key) -> std::vector<float> {
        if (!j.is_object() || !j.contains(key) || !j[key].is_array()) return {};
        std::vector<float> out;
        out.reserve(j[key].size());
        for (auto& v : j[key])
            if (v.is_number()) out.push_back(v.get<float>());
        return out;
    };
    auto vs = floats("vertices"), ns = floats("normals"), us = floats("uv");
    bool ok = !j.is_discarded() && j.is_object() && vs.size() % 3 == 0 && j.contains("triangles") && j["triangles"].is_array();
    if (ok) {
        for (size_t i = 0; i + 2 < vs.size(); i += 3) m->vertices.push_back({vs[i], vs[i + 1], vs[i + 2]});
        for (size_t i = 0; i + 2 < ns.size(); i += 3) m->normals.push_back({ns[i], ns[i + 1], ns[i + 2]});
        for (size_t i = 0; i + 1 < us.size(); i += 2) m->uv.push_back({us[i], us[i + 1]});
        for (auto& t : j["triangles"]) {
            if (!t.is_number_unsigned() || t.get<uint64_t>() >= m->vertices.size()) {
                ok = false;
                break;
            }
            m->triangles.push_back(t.get<uint32_t>());
        }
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
