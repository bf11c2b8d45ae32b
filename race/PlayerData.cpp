#include "race/PlayerData.h"

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"

namespace Vanta {

using engine::Store;

void PlayerData::AddCurrency(int amount) {
    // Added to what the store holds now, in one step: another game paying at the same
    // time is not overwritten.
    currency = Store::AddInt(SavedKeys::Currency, amount, currency);
}

void PlayerData::DeductCurrency(int amount) {
    Store::Update(SavedKeys::Currency, [&](const std::optional<engine::StoreValue>& now) -> std::optional<engine::StoreValue> {
        int held = now && std::holds_alternative<int>(*now) ? std::get<int>(*now) : currency;
        if (held > 0) held -= amount;
        currency = held;
        return held;
    });
}

void PlayerData::LoadCurrency() {
    // With no stored balance, the starting amount is set and saved.
    if (!Store::Has(SavedKeys::Currency)) ClearData();
    else currency = Store::GetInt(SavedKeys::Currency);
}

void PlayerData::SaveCurrency() { Store::SetInt(SavedKeys::Currency, currency); }

void PlayerData::ClearData() {
    currency = startingCurrency;
    SaveCurrency();
    engine::Log::Info("Player data has been reset.");
}

void PlayerData::Unlock(const std::string& name) { Store::SetInt(name, 1); }

}  // namespace Vanta
