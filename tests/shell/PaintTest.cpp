// The paint and rims bought in the menu on the racer a race spawns, the opponents in their own
// colours; a stored colour that cannot be read leaves the racer as it is.
#include "platform/render/MeshDrawer.h"
#include "platform/store/Store.h"
#include "presentation/RacerPaint.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

using engine::Store;

// Opens races with paint stored beforehand and compares the colours on the spawned racers'
// materials. Paint travels as text, four numbers under a key made of the part and the vehicle's
// name, so it has to be stored before the track opens. The reader of that text is also tested
// alone, without a scene.
class PaintTest : public ShellScene {
protected:
    Vanta::RacerPaint* PlayerPaint() {
        engine::SceneObject* p = engine::Scene::FindByTag("Player");
        // Null when no player was spawned or it carries no paint, so callers check before use.
        return p ? p->Get<Vanta::RacerPaint>() : nullptr;
    }
    static engine::Color Of(const engine::Ref<engine::MeshDrawer>& part) { return part->material()->color; }
};

TEST_F(PaintTest, TheRacerWearsThePaintAndRimsBoughtForItsVehicle) {
    for (const char* vehicle : {"BikeB", "CarA"}) {
        SCOPED_TRACE(vehicle);
        Store::SetString("PlayerVehicle", vehicle);
        Store::SetInt("Opponents", 2);
        Store::SetString(std::string("BodyPaint") + vehicle, "0.95 0.75 0.1 1");
        Store::SetString(std::string("RimPaint") + vehicle, "0.85 0.65 0.15 1");
        Open("Track1");
        Frames(2);
        Vanta::RacerPaint* paint = PlayerPaint();
        ASSERT_NE(paint, nullptr);
        ASSERT_FALSE(paint->paintedParts.empty());
        ASSERT_FALSE(paint->rimParts.empty()) << "every wheel has a rim to paint";
        for (const auto& part : paint->paintedParts) EXPECT_EQ(Of(part), (engine::Color{0.95f, 0.75f, 0.1f, 1.f}));
        for (const auto& rim : paint->rimParts) EXPECT_EQ(Of(rim), (engine::Color{0.85f, 0.65f, 0.15f, 1.f}));
        for (auto* o : engine::Scene::FindAllByTag("Opponent")) {
            // Opponents without a RacerPaint are passed over.
            if (auto* p = o->Get<Vanta::RacerPaint>()) {
                EXPECT_NE(Of(p->paintedParts.front()), (engine::Color{0.95f, 0.75f, 0.1f, 1.f}));
            }
        }
    }
}

TEST_F(PaintTest, AStoredColourThatIsNoColourLeavesTheRacerAsItIs) {
    engine::Color c{0.1f, 0.2f, 0.3f, 1.f};
    // Refused are too few or too many numbers, words, a value above 1 and one that is not a
    // number. The colour passed in must come out untouched, even when the first numbers were
    // readable.
    for (const char* bad : {"", "yellow", "1 1 1", "0.5 0.5 0.5 1 9", "2 0 0 1", "nan 0 0 1"})
        EXPECT_FALSE(Vanta::RacerPaint::ReadColour(bad, c)) << bad;
    EXPECT_EQ(c, (engine::Color{0.1f, 0.2f, 0.3f, 1.f}));
    // Writing a colour and reading it back gives exactly the same colour.
    ASSERT_TRUE(Vanta::RacerPaint::ReadColour(Vanta::RacerPaint::ColourText({0.95f, 0.75f, 0.1f, 1.f}), c));
    EXPECT_EQ(c, (engine::Color{0.95f, 0.75f, 0.1f, 1.f}));

    Store::SetString("PlayerVehicle", "BikeA");
    Open("Track1");
    Frames(2);
    ASSERT_NE(PlayerPaint(), nullptr);
    // The racer's own colour is noted before the unreadable text is stored, to compare with after
    // the track is opened again.
    const engine::Color own = Of(PlayerPaint()->paintedParts.front());
    Store::SetString("BodyPaintBikeA", "yellow");
    Open("Track1");
    Frames(2);
    ASSERT_NE(PlayerPaint(), nullptr);
    EXPECT_EQ(Of(PlayerPaint()->paintedParts.front()), own);
}

}  // namespace
}  // namespace vanta_test
