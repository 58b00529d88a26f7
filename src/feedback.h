// The COMPLETED banner and the two end screens.
#pragma once

void completed(int red);
void gameover();
void scary();
