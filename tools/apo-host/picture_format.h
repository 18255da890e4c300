// The formats a picture is written in; which of them a build draws is the canvas's to say.
#pragma once

enum class PictureFormat { Png, Svg };
