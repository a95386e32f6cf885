#pragma once
// The launcher's script components by the type names the scene and template files use. The app
// and the tests call it once before loading "Scene/Main".

void RegisterLauncherComponents();
