#include "NotATrayPlugin.h"
