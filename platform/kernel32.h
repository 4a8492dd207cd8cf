// The kernel services of the platform library the GL core calls.
#pragma once
#include "windows.h"
