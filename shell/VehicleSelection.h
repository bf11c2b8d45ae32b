#pragma once
// The level mode's vehicle shop: five vehicles on a turntable, bought with the level mode's
// own "Cash"; the one chosen is stored under "CarNo" for the level scene.
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/Scenes.h"
#include "platform/ui/UI.h"

class VehicleSelection : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Cars;  // models, index 0 to 4
    std::vector<int> price;                              // element k - 1: price of vehicle k
    int vehicleNo = 0;
    engine::Ref<engine::SceneObject> V_Price;  // price tag; its first child holds the price label
    engine::Ref<engine::SceneObject> BuyButton, PlayButton;
    engine::Ref<engine::Button> RightButton, LeftButton;
    engine::Ref<engine::Text> CashText;
    engine::Ref<engine::Text> EnoughCoin;  // its Animator plays "TextAnimation"
    engine::Ref<engine::SceneObject> LoadingImage;
    engine::Ref<engine::Image> fill;
    // What the shop says of each vehicle, by index: its name and a line about it.
    std::vector<std::string> names, details;
    engine::Ref<engine::Text> nameText, detailText;

    void OnFirstFrame() override;
    void OnFrame() override;

    void onRight();
    void onLeft();
    void onBuy();
    void onPlay();
    void onBack();
    void onRewardedVideoAdShown();
    void OnMoreCoins() {}
    void unlock();

    BOOST_DESCRIBE_CLASS(VehicleSelection, (engine::Component),
                         (Cars, price, vehicleNo, V_Price, BuyButton, PlayButton, RightButton, LeftButton, CashText,
                          EnoughCoin, LoadingImage, fill, names, details, nameText, detailText),
                         (), ())

private:
    void ShowModel(int index, bool on);
    void SetPriceText();
    void ShowCash();
    engine::Routine LoadLevel();

    std::shared_ptr<engine::SceneLoad> async;
};
