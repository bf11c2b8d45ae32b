// Mesh files as the track generator writes them, and the ways a file can be broken.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/core/Mesh.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class MeshFileTest : public vanta_test::EngineFixture {
protected:
    void SetUp() override {
        root = std::filesystem::path(VANTA_TEST_OUTPUT_DIR) / ("mesh-content-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "resources");
        config.contentPath = root.string();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Each file under a name of its own: loaded meshes are shared by name.
    std::shared_ptr<Mesh> LoadText(const std::string& text) {
        const std::string name = "m" + std::to_string(++files);
        std::ofstream(root / "resources" / (name + ".mesh.json")) << text;
        return Mesh::Load(name);
    }

    std::filesystem::path root;
    int files = 0;
};

TEST_F(MeshFileTest, ListsAreReadWhateverTheirOrderAndTheLastOfAKeyCounts) {
    // Triangles before the vertices they index; a number that is no coordinate passed
    // over; an unknown key of any shape passed over; a key given twice counts once, last.
    auto m = LoadText(R"({"triangles": [0, 1, 2], "extra": {"vertices": [9, 9, 9]},
                          "vertices": [7, 7, 7],
                          "vertices": [0, 0, 0, "x", 1, 0, 0, [5, 5], 0, 0, 1],
                          "uv": [0, 0, 1, 0, 0, 1], "normals": [0, 1, 0, 0, 1, 0, 0, 1, 0]})");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_EQ(m->vertices[1], Vector3(1, 0, 0));
    EXPECT_EQ(m->vertices[2], Vector3(0, 0, 1));
    EXPECT_EQ(m->triangles, (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_EQ(m->uv.size(), 3u);
    EXPECT_EQ(m->normals[2], Vector3(0, 1, 0));

    // Without normals of its own, a mesh gets them from its faces.
    auto flat = LoadText(R"({"vertices": [0, 0, 0, 0, 0, 1, 1, 0, 0], "triangles": [0, 1, 2]})");
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->normals.size(), 3u);
    EXPECT_NEAR(flat->normals[0].y, 1.f, 1e-6f);
}

// Numbers are read as JSON writes them, in every form it allows, and only those.
TEST_F(MeshFileTest, NumbersAreTheFilesOwnToTheLastBit) {
    auto m = LoadText(R"({"vertices": [-0.0, 1e2, 2E-1, 0.1, -7, 3.4028234e38, 1.17549435e-38, 123456789, 0.30000001],
                          "triangles": [0, 1, 2]})");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_EQ(m->vertices[0], Vector3(-0.f, 100.f, 0.2f));
    EXPECT_EQ(m->vertices[1], Vector3(0.1f, -7.f, 3.4028234e38f));
    EXPECT_EQ(m->vertices[2], Vector3(1.17549435e-38f, 123456789.f, 0.30000001f));
    for (const char* text : {R"({"vertices": [01, 0, 0], "triangles": [0, 0, 0]})",
                             R"({"vertices": [.5, 0, 0], "triangles": [0, 0, 0]})",
                             R"({"vertices": [1., 0, 0], "triangles": [0, 0, 0]})",
                             R"({"vertices": [+1, 0, 0], "triangles": [0, 0, 0]})",
                             R"({"vertices": [1e, 0, 0], "triangles": [0, 0, 0]})",
                             R"({"vertices": [0, 0, 0], "triangles": [0, 0, 00]})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LoadText(text), nullptr);
    }
}

// Short decimals, the numbers the generators write, come out as the standard conversion
// makes them, over many digit counts and signs, and next to forms that take the long way.
TEST_F(MeshFileTest, ShortDecimalsMatchTheStandardConversion) {
    std::mt19937 random(7);
    std::vector<std::string> numbers = {"0", "-0", "0.0", "-0.0", "1.989", "-12.0", "0.1", "0.30000001",
                                        "999999999999999", "99999999999999.9", "0.000000000000001",
                                        "9999999999999999", "0.1000000000000001", "1e-3", "-2.5E+2"};
    for (int i = 0; i < 3000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 15), point = static_cast<int>(random() % (digits + 1));
        std::string n = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) n += '.';
            n += static_cast<char>('0' + (d == 0 && point != 1 ? 1 + random() % 9 : random() % 10));
        }
        numbers.push_back(n);
    }
    while (numbers.size() % 3) numbers.push_back("1");
    std::string text = "{\"vertices\": [";
    for (size_t i = 0; i < numbers.size(); ++i) text += (i ? (i % 7 ? "," : " ,\n ") : "") + numbers[i];
    text += "], \"triangles\": [0, 1, 2]}";
    auto m = LoadText(text);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->vertices.size() * 3, numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        // A whole number is read as one, as any JSON reader does: "-0" is zero.
        const bool whole = numbers[i].find_first_of(".eE") == std::string::npos;
        const float expected = whole ? static_cast<float>(std::strtoll(numbers[i].c_str(), nullptr, 10))
                                     : static_cast<float>(std::strtod(numbers[i].c_str(), nullptr));
        const float got = m->vertices[i / 3][static_cast<int>(i % 3)];
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << numbers[i] << " read as " << got;
    }
}

TEST_F(MeshFileTest, BrokenFilesAreRefusedWithOneError) {
    const char* broken[] = {
        R"([0, 0, 0])",                                                  // not an object
        R"({"vertices": [0, 0, 0, 1], "triangles": []})",               // a coordinate short
        R"({"vertices": [0, 0, 0]})",                                    // no triangles
        R"({"vertices": [0, 0, 0], "triangles": {"a": 0}})",            // triangles not a list
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, -1]})",          // below zero
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, 0.5]})",         // not whole
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, [0]]})",         // a list in the list
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, {"i": 0}]})",    // an object in the list
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, "0"]})",         // a text
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, 1]})",           // past the vertices
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, 4294967296]})",  // past any index
        R"({"vertices": [0, 0, 0], "triangles": [0, 0]})",              // a triangle short
        R"({"vertices": [0, 0, 0], "triangles": [0, 0, 0])",            // cut off
        R"()",                                                           // empty
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        log->Clear();
        EXPECT_EQ(LoadText(text), nullptr);
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_EQ(log->entries()[0].level, LogLevel::Error);
        EXPECT_NE(log->entries()[0].text.find("is broken"), std::string::npos) << log->entries()[0].text;
    }
    // The last "triangles" counts: a broken list given again whole is a good file.
    EXPECT_NE(LoadText(R"({"vertices": [0, 0, 0], "triangles": [0, -1], "triangles": [0, 0, 0]})"), nullptr);
}

}  // namespace
