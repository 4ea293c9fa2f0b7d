// The effect's parameters as OBS filter settings: one property per parameter,
// in the parameter groups, with the labels, ranges, defaults and option lists
// an FFGL host shows. A setting's key is the parameter's name.
#pragma once
#include <obs-module.h>

#include "plugin/param_table.h"

void AddParameterProperties(obs_properties_t* properties);
void SetParameterDefaults(obs_data_t* settings);
// The stored settings as parameter values, in each parameter's own range.
void ReadParameterValues(obs_data_t* settings, float values[kParamCount]);
