// Townsquare, antik period: the entity model's sample square.

function act_walker() {
	this.talk("Round and round the square, every day.");
}

function act_statue() {
	this.talk("...");
}
