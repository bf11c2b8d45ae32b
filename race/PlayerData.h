#pragma once
// The kit currency in memory and in the store, and the mark that an item is unlocked.
#include <string>

namespace Vanta {

class PlayerData {
public:
    static inline thread_local int currency = 0;  // 0 until loaded

    static void AddCurrency(int amount);
    // Callers check the price first: the balance may go below zero.
    static void DeductCurrency(int amount);
    static void LoadCurrency();
    static void SaveCurrency();
    // Back to the starting amount, as for a new player.
    static void ClearData();
    static void Unlock(const std::string& name);

private:
    static constexpr int startingCurrency = 1000;
};

}  // namespace Vanta
