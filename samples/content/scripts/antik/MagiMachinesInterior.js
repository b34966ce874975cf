// MagiMachinesInterior, antik period: inside the workshop, the time machine.

function init() {
	if( hasFlag("cogFound") )
		return;
}

function on_inside() {
	cog.talk("BZZT. Visitor detected.");
	wait(0.3);
	hero.talk("So this is the time machine...");
}

function act_cog() {
	if( !hasFlag("cogFound") ) {
		this.talk("Spare part dispensed. Please return it to the yard machine.");
		getItem("Cog");
		setFlag("cogFound");
	} else
		this.talk("BZZT. Have a productive day.");
}

function act_timeMachine() {
	var answer = ask("Start the time machine?", ["Yes", "No"]);
	if( answer == 0 )
		announce("The dials spin, but nothing happens. Not yet.");
}

// The console robot: four little games on its screen, offered in turn; it answers how the game
// went (the minigame leaves its outcome in global.data.win).
function act_console() {
	var names = ["pong", "snake", "pacman", "invader"];
	var titles = ["paddle tennis", "snake", "maze chase", "invaders"];
	var i = 0;
	while( i < 4 ) {
		if( ask("BZZT. A game of " + titles[i] + "?") ) {
			startOldGame(names[i]);
			if( global.data.win )
				this.talk("BZZT. High score registered. Congratulations.");
			else
				this.talk("BZZT. Game over. Insert another coin.");
			return;
		}
		i++;
	}
	this.talk("BZZT. Come back with a coin.");
}
