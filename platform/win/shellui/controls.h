#pragma once

// Registers "STATIC", "BUTTON" and "EDIT" unless they exist already.
void RegisterShellControlClasses();
