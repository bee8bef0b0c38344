/*
 * Reads the counter array twice, first for its size and then for its items, and adds the values of
 * the interfaces that count into one double; an empty array or a failed second read gives 0.
 */
#include "hardware/network_counter.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

double SumNetworkCounterWith(PDH_HCOUNTER counter, CounterArrayReader read) {
    DWORD bytes = 0, count = 0;
    // With no buffer PDH only reports the bytes needed, which cover the items and the name strings
    // they point to.
    read(counter, PDH_FMT_DOUBLE, &bytes, &count, nullptr);
    if (bytes == 0) return 0.0;
    std::vector<std::uint8_t> buffer(bytes, 0);
    auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
    if (read(counter, PDH_FMT_DOUBLE, &bytes, &count, items) != ERROR_SUCCESS) return 0.0;
    // The count can only describe items that fit the buffer.
    count = std::min<DWORD>(count, DWORD(buffer.size() / sizeof(PDH_FMT_COUNTERVALUE_ITEM_W)));
    double sum = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!items[i].szName || std::wcsstr(items[i].szName, L"Loopback")) continue;
        sum += items[i].FmtValue.doubleValue;
    }
    return sum;
}

double SumNetworkCounter(PDH_HCOUNTER counter) { return SumNetworkCounterWith(counter, PdhGetFormattedCounterArrayW); }
