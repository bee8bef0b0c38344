#pragma once
// The sum of a network performance counter over every interface but the loopback ones.
#include <windows.h>
#include <pdh.h>

// PdhGetFormattedCounterArrayW's shape, so tests can hand in their own arrays.
using CounterArrayReader = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, LPDWORD, PPDH_FMT_COUNTERVALUE_ITEM_W);

double SumNetworkCounter(PDH_HCOUNTER counter);
double SumNetworkCounterWith(PDH_HCOUNTER counter, CounterArrayReader read);
