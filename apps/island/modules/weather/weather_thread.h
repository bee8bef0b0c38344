#pragma once
// The weather thread's own GET: one attempt, whatever the status, the body emptied once it
// passes 1,048,576 bytes.
#include <string>

#include "web/web_target.h"

std::string FetchWeatherBody(const WebTarget& target);
