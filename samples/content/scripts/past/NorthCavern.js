// NorthCavern, past period: the stone golem that guards the passage north. Its fall pays its hoard and
// opens the passage to the vikings' village, whose tournament waits for the hero.

function init() {
	if( hasFlag("bossDone") )
		return;
	boss.onDie = function() {
		setFlag("bossDone");
		global.gold = global.gold + 1050;
	};
}

// The passage north: closed while the stone golem stands.
function on_exit() {
	if( !hasFlag("bossDone") ) {
		armAgain("exit", on_exit, this);
		return;
	}
	goto("VikingVillage", "cave");
}
