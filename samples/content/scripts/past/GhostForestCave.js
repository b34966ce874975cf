// GhostForestCave, past period: the cave under the ghost wood, where every kind of cave creature
// lives; the hero may jump here.

function init() {
	setHeroFlag("canJump");
}
