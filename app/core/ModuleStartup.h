// The start-up every front end runs once before it reads or prints a number or a date.
#pragma once

// The locale's formats into vcl::FormatSettings, then the short-date rule on them. The
// window program makes the shared registry after this; the headless programs need none.
void StartModules();
