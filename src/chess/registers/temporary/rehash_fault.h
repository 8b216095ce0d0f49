#pragma once
// A fault tests can switch on: while it is on, every rebuild of a register table with a new
// slot count finds no memory for the new slots.

void SetRehashAllocationFault(bool on);
