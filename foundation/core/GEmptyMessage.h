#pragma once

// The message every signal of the system carries: the signal ID says it all.
class GEmptyMessage
{
};
