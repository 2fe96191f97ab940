// The suite's programs as the native build lists them (build/programs.json,
// made from the list in the top CMakeLists.txt): [{ name, categories, kind,
// about, pictureKeys, pictureUntil }].
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { nativeBuild } from './replay.mjs';

export const programs = JSON.parse(readFileSync(join(nativeBuild, 'programs.json'), 'utf8'));
export const programNames = programs.map((p) => p.name);
