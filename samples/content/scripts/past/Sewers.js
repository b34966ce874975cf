// Sewers, past period: the tunnels under the capital, where the hero learns to jump.

function init() {
	setHeroFlag("canJump");
}
