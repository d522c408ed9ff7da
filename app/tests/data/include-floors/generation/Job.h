#pragma once

#include "core/AppManager.h"
