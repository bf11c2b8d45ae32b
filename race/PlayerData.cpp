#include "race/PlayerData.h"

#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "race/SavedKeys.h"

namespace Vanta {

using engine::Prefs;

void PlayerData::AddCurrency(int amount) {
    currency = Prefs::GetInt(SavedKeys::Currency, currency) + amount;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int amount) {
    if (currency > 0) currency -= amount;
    SaveCurrency();
}

void PlayerData::LoadCurrency() {
    if (!Prefs::HasKey(SavedKeys::Currency)) ClearData();
    else currency = Prefs::GetInt(SavedKeys::Currency);
}

void PlayerData::SaveCurrency() { Prefs::SetInt(SavedKeys::Currency, currency); }

void PlayerData::ClearData() {
    currency = startingCurrency;
    SaveCurrency();
    engine::Debug::Log("Player data has been reset.");
}

void PlayerData::Unlock(const std::string& name) { Prefs::SetInt(name, 1); }

}  // namespace Vanta
