#pragma once
// The expanded island's weather page and its vector icon, drawn through the island renderer.
#include <d2d1.h>

#include <string>

#include "state/live_state.h"
#include "render/island_renderer.h"
#include "weather/weather_rules.h"

void DrawWeatherPage(IslandRenderer& renderer, const IslandLiveState& live, const D2D1_RECT_F& rect,
                     const IslandSettings& settings, bool fresh, const std::wstring& description);
// Any kind outside PartlyCloudy..Thermometer draws the sun.
void DrawWeatherIcon(IslandRenderer& renderer, D2D1_POINT_2F centre, int kind, ID2D1Brush* strong, ID2D1Brush* soft);
