#pragma once
// The screen size the engines scale their lighting frames to.

struct ScreenSize {
    int width = 0;
    int height = 0;
};
