// The one include for GL calls: GLEW's loaded core-profile entry points.
#pragma once
#include <GL/glew.h>
