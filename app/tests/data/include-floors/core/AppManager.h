#pragma once

#include "generation/Job.h"
