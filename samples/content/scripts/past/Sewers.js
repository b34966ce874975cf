// Sewers, past period: the tunnels under the capital, where the hero learns to jump.

function init() {
	setHeroFlag("canJump");
}

// By the capital's door Deza, let go by the guards, waits with Vadid; he hands the hero the gem
// that turns the world around, and both join him.
function on_exit() {
	if( hasFlag("metAgain") )
		return;
	setFlag("metAgain");
	announce("Deza and Vadid wait by the capital's door.");
	getItem("Gravity");
	state().addTeam("Deza");
	state().addTeam("Vadid");
	announce("Deza and Vadid join you.");
}
