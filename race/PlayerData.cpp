/*
 * Keeps the balance in a static field and writes it to the store after each change made here.
 * DeductCurrency works on the field alone, so LoadCurrency should run first.
 */
#include "race/PlayerData.h"

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"

namespace Vanta {

using engine::Store;

void PlayerData::AddCurrency(int amount) {
    // Starts from the stored balance; the field serves only when none is stored.
    currency = Store::GetInt(SavedKeys::Currency, currency) + amount;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int amount) {
    if (currency > 0) currency -= amount;
    SaveCurrency();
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
