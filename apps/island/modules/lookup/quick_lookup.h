#pragma once
// Quick lookup's operations beyond those the core calls (module_services.h): cleaning a query,
// filling and copying the shared record, the recent lookups and the worker that asks the web.
#include <cstdint>
#include <string>

#include "state/live_state.h"
#include "lookup/lookup_providers.h"
#include "input/pointer_map.h"

inline constexpr size_t kLookupInputLimit = 80;
inline constexpr double kLookupLifetime = 25.0;
inline constexpr double kLookupBusyLifetime = 30.0;
inline constexpr size_t kRecentLookups = 12;

enum LookupPhase : int { LookupInputPhase = 0, LookupLookingUp = 1, LookupShowsResult = 2, LookupNoResult = 3 };

// Collapses whitespace (limit 80) and strips blanks and punctuation from both ends; a text
// still longer than 80 units comes back unchanged for the caller to refuse.
std::wstring CleanLookupText(const std::wstring& text);
void SetLookupResult(LookupState& state, const std::wstring& query, bool found, const LookupResult& result, double now);
void AssignLookupState(LookupState& destination, const LookupState& source);
// The caller holds LiveStateMutex.
void AddRecentLookup(const std::wstring& query, const LookupResult& result);

struct LookupRequest {
    std::uint64_t token = 0;
    std::wstring query, key;
};
void LookupWorkerProc(const LookupRequest& request);

// What the worker asks the web with: RunLookupProviders unless a test hands in its own.
using LookupRunner = LookupAnswer (*)(const std::wstring& query);
void SetLookupRunner(LookupRunner runner);

// The click rules of HandleLookupClick on a point already mapped to layout units.
void HandleLookupClickAt(const IslandPoint& point);
